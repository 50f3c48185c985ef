// SPDX-License-Identifier: AGPL-3.0-or-later
#include "probes/pdf_child_document_probe.h"

#include "children/pdf_child_document.h"
#include "children/pdf_render_child.h"

namespace sorin {

// Gives tests the process id of a document's render child, or 0 while it has none.
pid_t PdfChildDocumentProbe::processId() const
{
    return m_document.m_child ? m_document.m_child->pid() : 0;
}

} // namespace sorin
