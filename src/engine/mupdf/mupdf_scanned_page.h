// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

#include <QImage>
#include <QSize>

namespace sorin {

class PdfRenderCookie;

/// A scanned page: one picture drawn over the whole page (invisible OCR text may lie on it). It is
/// drawn straight from the decoded picture: area-averaged down to the bitmap's size, and into a
/// greyscale bitmap when the scan is greyscale. MuPDF's general path would scale it with a general
/// filter and paint it into a colour bitmap, which costs more than twice the JPEG decode.
namespace MuPdfScannedPage {

/// The picture that makes up the whole page when drawn with `ctm` into a bitmap of `bitmap`
/// pixels (kept; drop it), with where it is drawn; or null when the page is anything else or the
/// render's `cookie` (may be null) is cancelled while the page is looked at.
fz_image *pagePicture(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize bitmap,
                      fz_matrix *placement, fz_cookie *cookie);

/// The bitmap of a scanned page: its picture area-averaged down to `bitmap`, greyscale for a
/// greyscale picture. A JPEG (nearly every scan) is decoded here, band by band; other pictures
/// are decoded by MuPDF. Null when the picture is not plain greyscale or RGB, is smaller than the
/// bitmap, is a JPEG that pdfJpegOverBudget refuses, or the render was cancelled; the general path
/// then draws the page, or says why it cannot.
QImage scanBitmap(fz_context *ctx, fz_image *picture, fz_matrix placement, QSize bitmap,
                  PdfRenderCookie *cookie);

} // namespace MuPdfScannedPage

} // namespace sorin
