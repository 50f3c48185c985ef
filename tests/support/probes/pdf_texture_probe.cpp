// SPDX-License-Identifier: AGPL-3.0-or-later
#include "probes/pdf_texture_probe.h"

#include "pdf_texture.h"

namespace sorin {

// Hands tests the settle timer a texture keeps for its zoomed part.
QTimer *PdfTextureProbe::detailSettle() const
{
    return m_texture->m_zoomedPart.m_settle;
}

} // namespace sorin
