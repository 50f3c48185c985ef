// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf/pdf_render_budget.h"

#include "pdf/mupdf_context.h"
#include "pdf/pdf_bitmap_memory.h"
#include "pdf/pdf_shared_bitmaps.h"

namespace sorin::PdfRenderBudget {

// Each limit is divided by the same kCopies, and the division rounds down, so kCopies such shares
// together stay within the undivided limit.
void takeOneCopysShare()
{
    MuPdfContext::setStoreLimit(size_t(kStoreBytes / kCopies));
    PdfBitmapMemory::keepAtMost(PdfBitmapMemory::kKeptBytes / kCopies);
    PdfSharedBitmaps::keepAtMost(PdfSharedBitmaps::kKeptBytes / kCopies);
}

} // namespace sorin::PdfRenderBudget
