// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QImage>
#include <QSize>

namespace sorin {

/// Bitmaps in shared memory files (memfd, sealed against growing and shrinking), each a file of
/// its own: how a render child hands a rendered page to the reader without a copy, the reader
/// mapping the file it is sent. A file's memory is used again once the reader gives it back
/// (givenBack): fresh memory costs a page fault every 4 KB on first touch and the kernel must zero
/// it, which here doubled the time of a page's render (15 us a page in some virtual machines). Thread-safe: the child's render thread makes and hands over bitmaps,
/// its socket's reading thread takes the given-back ones.
/// Where there are no such files (outside Linux), every bitmap is null and no file is handed over.
namespace PdfSharedBitmaps {

/// At most this many bytes of given-back files are kept for use again (mapped here once warmed
/// up), unless keepAtMost() says less; the rest are closed.
inline constexpr qsizetype kKeptBytes = qsizetype(12) << 20;

/// From now on at most `bytes` (up to kKeptBytes) of given-back and spare files are kept: a render
/// child's share, beside the other children. What is kept beyond it now is closed.
SORIN_ENGINE_EXPORT void keepAtMost(qsizetype bytes);
/// Closes the given-back and spare files kept, and the reserve, all but one file of the byte size
/// last handed over: the next page's, likeliest, which a far jump then draws without a fault a
/// page (a tenth of a colour page's render, here). The limit stays, and later given-back files are
/// kept again. Files handed over and not yet given back are not touched.
SORIN_ENGINE_EXPORT void closeKeptButOne();

/// At most this many handed-over files are held for their return: past it, the oldest is closed
/// (its memory stays the reader's as long as the reader maps it).
inline constexpr int kAwaitedFiles = 64;

/// A bitmap of `size` in `format` (uninitialised) in a shared memory file: a given-back file of
/// the same byte size when there is one, else cut from the reserve, else a new file. Null when
/// it cannot be had.
SORIN_ENGINE_EXPORT QImage allocate(QSize size, QImage::Format format);

/// The shared memory file of `bitmap` (made by allocate()), or -1; open as long as the bitmap
/// lives, and afterwards while it waits to be given back.
SORIN_ENGINE_EXPORT int fileOf(const QImage &bitmap);

/// `bitmap`'s file is sent to the reader, which gives it back under `id` once it lets go of its
/// mapping: the file is held open for that, whatever becomes of `bitmap`. Returns the file to
/// send, or -1 when `bitmap` is not in a shared memory file.
SORIN_ENGINE_EXPORT int handOver(const QImage &bitmap, quint64 id);

/// The reader let go of the file handed over under `id`: kept for a later bitmap of its byte
/// size while there is room, else closed. Ids not awaited (never handed over, given back
/// before, or closed as the oldest) are ignored.
SORIN_ENGINE_EXPORT void givenBack(quint64 id);

/// Makes a file of `bytes`, mapped here with every page touched, for the next bitmap that fits
/// to be cut from (the file shrunk to that bitmap's size): the first page of a book then draws
/// into memory ready for it. Slow (the kernel zeroes every page): call it while nothing waits.
/// Does nothing while a reserve is left.
SORIN_ENGINE_EXPORT void reserve(qsizetype bytes);

/// Readies memory for the next bitmaps, for a render child to call while nothing waits (slow):
/// the given-back files are mapped here with every page touched, since writing a page through a
/// mapping made just before costs a fault of its own; and when no kept file has the byte size of
/// the bitmap last handed over, one is made, for the next page of a book (a far jump, with
/// nothing let go yet).
SORIN_ENGINE_EXPORT void warmUp();

/// Bytes of given-back and spare files kept now, and of the reserve.
SORIN_ENGINE_EXPORT qsizetype keptBytes();
SORIN_ENGINE_EXPORT qsizetype reservedBytes();
/// How many handed-over files wait to be given back.
SORIN_ENGINE_EXPORT int awaitedFiles();

} // namespace PdfSharedBitmaps

} // namespace sorin
