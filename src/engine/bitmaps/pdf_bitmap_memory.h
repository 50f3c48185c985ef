// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QImage>
#include <QSize>

namespace sorin {

/// Memory for page bitmaps, used again once a bitmap is let go (out of the page cache and off the
/// screen). A book's bitmaps nearly all have one size, so the next page is rendered into the memory
/// of a page read a while ago: fresh memory costs a page fault every 4 KB on first touch (2 ms for a
/// 7 MB bitmap on a desktop, and far more in some virtual machines), and the kernel must zero it.
/// Thread-safe: bitmaps are made on the render threads and let go on the GUI thread.
namespace PdfBitmapMemory {

/// At most this many bytes of let-go bitmaps are kept for use again, unless keepAtMost() says
/// less; the rest is freed.
inline constexpr qsizetype kKeptBytes = qsizetype(16) << 20;

/// From now on at most `bytes` (up to kKeptBytes) of let-go bitmaps and reserve are kept: a render
/// child's share of what the reader would keep for all its render threads. What is kept beyond it
/// now is freed.
SORIN_ENGINE_EXPORT void keepAtMost(qsizetype bytes);

/// Frees every let-go bitmap kept and what is left of the reserve; the limit stays, and later
/// let-go bitmaps are kept again.
SORIN_ENGINE_EXPORT void freeKept();

/// A bitmap of `size` in `format` (uninitialised), in memory let go by an earlier bitmap of the
/// same byte size when there is some; null when it cannot be allocated.
SORIN_ENGINE_EXPORT QImage allocate(QSize size, QImage::Format format);

/// `bitmap` in `format`, in memory from allocate(): what the render threads deliver to a view whose
/// scene graph draws that format without converting it, so that the conversion is done there and
/// not on the GUI thread. Greyscale and RGBA bitmaps of opaque pages become RGB32 or
/// ARGB32_Premultiplied by one pass of their own; other pairs by QImage. `bitmap` itself when it
/// is null, already in `format`, or `format` is Format_Invalid; null when memory runs out.
SORIN_ENGINE_EXPORT QImage converted(const QImage &bitmap, QImage::Format format);

/// `bitmap` in `format` (its own when Format_Invalid) in a new bitmap from `allocator`, converted
/// as converted() does, or copied: a render child's page put in the shared memory it hands over.
/// Null when `bitmap` is null or memory runs out.
SORIN_ENGINE_EXPORT QImage convertedInto(const QImage &bitmap, QImage::Format format,
                                         QImage (*allocator)(QSize, QImage::Format));

/// From now on bitmaps too large to keep (over kKeptBytes: parts of a page zoomed far in) come
/// from shared memory files (PdfSharedBitmaps), which are not counted in a render child's data
/// limit, the bound on what a document's decoders take; the others are kept and used again as
/// in the reader. Where there are no such files, nothing changes.
SORIN_ENGINE_EXPORT void useSharedMemory();

/// Gives the allocator's free memory back to the system: what the decoders of the pages just
/// drawn freed, in every thread's heap. For a render child while nothing waits (slow: it walks
/// the heaps); glibc's allocator alone gives back only the top of the main heap by itself. Does
/// nothing where the allocator is not glibc's.
SORIN_ENGINE_EXPORT void returnFreedMemory();

/// Bytes of let-go bitmaps kept now, the reserve's included.
SORIN_ENGINE_EXPORT qsizetype keptBytes();

/// How much reserve() faults in ahead: the first bitmaps of a book (a page, the scan it is
/// scaled from, its neighbours) in a desktop window.
inline constexpr qsizetype kReserveBytes = qsizetype(8) << 20;

/// Faults `bytes` of memory in now (within the kept limit), for bitmaps of any size to be cut
/// from until it runs out: the first page of a book is then drawn into memory already touched
/// rather than paying a page fault every 4 KB on the way. Slow (the kernel zeroes every page): call
/// it off the GUI thread while nothing else waits. Does nothing while a reserve is left, or where
/// memory cannot be mapped by page (then bitmaps come from the allocator, as before).
SORIN_ENGINE_EXPORT void reserve(qsizetype bytes);

/// Bytes of the reserve not yet cut into bitmaps.
SORIN_ENGINE_EXPORT qsizetype reservedBytes();

} // namespace PdfBitmapMemory

} // namespace sorin
