// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf_document_loader.h"
#include "pdf_page_view.h"
#include "pdf_texture.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorin {

// The Qt Quick items that show pages live in the layer below the QML module and know nothing of
// it. These declarations register them in the module under their own names: QML_FOREIGN is how Qt
// registers a type defined in another library. They hold nothing and are never made.

struct PdfDocumentLoaderForeign
{
    Q_GADGET
    QML_FOREIGN(sorin::PdfDocumentLoader)
    QML_NAMED_ELEMENT(PdfDocumentLoader)
};

struct PdfPageViewForeign
{
    Q_GADGET
    QML_FOREIGN(sorin::PdfPageView)
    QML_NAMED_ELEMENT(PdfPageView)
};

struct PdfTextureForeign
{
    Q_GADGET
    QML_FOREIGN(sorin::PdfTexture)
    QML_NAMED_ELEMENT(PdfTexture)
};

} // namespace sorin
