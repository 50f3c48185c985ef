// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace sorin {

class PdfRenderCookie;

/// The steps of drawing one page with MuPDF: loading it stretched onto its bitmap, the scanned
/// page's own path, the bitmap and the general drawing path.
namespace MuPdfPageDrawing {

/// Drops a page MuPDF loaded; a page is held by it only outside fz_try blocks.
struct PageDrop
{
    fz_context *ctx;
    void operator()(fz_page *page) const { fz_drop_page(ctx, page); }
};
using LoadedPage = std::unique_ptr<fz_page, PageDrop>;

/// The page at `pageIndex`, with `ctm` set to stretch its box onto a bitmap of `pixelSize`, its
/// top-left corner at the origin; null, with `why`, when it cannot be loaded or has no usable size.
LoadedPage loadStretchedPage(fz_context *ctx, pdf_document *doc, int pageIndex, QSize pixelSize,
                             fz_matrix *ctm, MuPdfMessage &why);

/// The page drawn straight from its picture when it is a scanned page; a null image when it is
/// not, or when that path leaves it to MuPDF's general one. Sets `outOfMemory` when the picture's
/// buffers cannot be had.
QImage drawScannedPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize pixelSize,
                       PdfRenderCookie *cookie, fz_cookie *fzCookie, bool *outOfMemory);

/// A bitmap for MuPDF to draw into, or a null image when its memory cannot be had.
QImage allocateBitmap(QSize pixelSize);

/// Draws the page with `ctm` onto `image` cleared to white, MuPDF writing straight into the
/// image's memory. False, with `why`, when MuPDF fails or the render is cancelled.
bool runPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QImage &image, bool antialias,
             PdfRenderCookie *cookie, fz_cookie *fzCookie, MuPdfMessage &why);

} // namespace MuPdfPageDrawing

} // namespace sorin
