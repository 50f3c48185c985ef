// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

namespace sorin {

/// The JPEGs a page draws, looked at (their markers, not their data) before the page is drawn.
/// MuPDF's JPEG decoder reads every scan of a progressive JPEG before its first row and cannot be
/// stopped while it does, so a page with a JPEG that pdfJpegOverBudget refuses is not drawn.
namespace MuPdfPictureCheck {

/// Why the page's pictures cannot be drawn, into `why` (empty when they can).
void lookAtPagePictures(fz_context *ctx, fz_page *page, MuPdfMessage &why);

} // namespace MuPdfPictureCheck

} // namespace sorin
