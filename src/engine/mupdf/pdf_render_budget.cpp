// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/pdf_render_budget.h"

#include "bitmaps/pdf_bitmap_memory.h"
#include "bitmaps/pdf_shared_bitmaps.h"
#include "mupdf/mupdf_context.h"

namespace sorin::PdfRenderBudget {

void takeOneCopysShare()
{
    // With kCopies at 2, the 16 MB store bound becomes 8 MB for this process.
    MuPdfContext::setStoreLimit(size_t(kStoreBytes / kCopies));
    PdfBitmapMemory::keepAtMost(PdfBitmapMemory::kKeptBytes / kCopies);
    PdfSharedBitmaps::keepAtMost(PdfSharedBitmaps::kKeptBytes / kCopies);
}

void giveBackWhatIsKept()
{
    MuPdfContext::emptyStore();
    PdfBitmapMemory::freeKept();
    PdfSharedBitmaps::closeKeptButOne();
    // Comes last: it hands back only memory already free in the allocator, so the store and kept
    // bitmaps must be emptied first.
    PdfBitmapMemory::returnFreedMemory();
}

} // namespace sorin::PdfRenderBudget
