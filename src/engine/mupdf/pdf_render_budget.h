// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QtGlobal>

namespace sorin {

/// The memory the document copies that render keep between pages, all of them together: MuPDF's
/// store and the bitmaps and shared memory files kept for use again. In the reader's own process
/// the render threads share one of each. On Linux each copy is in a render child of its own, with
/// its own store and kept memory, and each child keeps its share, so that the children together
/// keep what one process would, however many of them there are.
namespace PdfRenderBudget {

/// How many copies of a document render at once: one per render thread.
inline constexpr int kCopies = 2;

/// MuPDF's store: decoded images, fonts and parsed objects. Its default of 256 MB triples the peak
/// memory on scanned books without making them faster; 16 MB holds the working set of the pages
/// being rendered (JPEG scans are decoded outside it, and what it would keep of them, their
/// compressed data, is read again faster than it is decoded). A page that needs more still
/// renders: the store gives up what it keeps, and the limit on all MuPDF's memory is far above it.
inline constexpr qsizetype kStoreBytes = qsizetype(16) << 20;

/// Cuts this process's store, its kept bitmaps (PdfBitmapMemory) and its kept shared memory files
/// (PdfSharedBitmaps) to one copy's share: each to 1 / kCopies of its bound. For a render child,
/// before it opens a document.
SORIN_ENGINE_EXPORT void takeOneCopysShare();

/// Gives back to the system all that this process keeps between pages: the store's contents, the
/// kept bitmaps and shared memory files but one file for the next page (see
/// PdfSharedBitmaps::closeKeptButOne), and the allocator's free memory. The bounds stay, and the
/// next pages fill them again. For a render child whose reader has stopped paging: the
/// pages rendered ahead around the one in view hide what the next renders pay for fresh memory.
/// Slow; call it while nothing renders.
SORIN_ENGINE_EXPORT void giveBackWhatIsKept();

} // namespace PdfRenderBudget

} // namespace sorin
