// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstddef>

namespace sorin {

/// The bytes of a bitmap's memory: how long its rows are, and the whole pages of memory that
/// hold it, as the bitmaps in this process (PdfBitmapMemory) and in shared memory files
/// (PdfSharedBitmaps) both count them.
namespace PdfBitmapBytes {

/// `bytes` rounded up to whole pages of memory.
size_t wholePages(size_t bytes);

/// Bytes in one page of memory.
size_t pageBytes();

/// Writes to every page of the `bytes` at `memory` once, so that drawing into them later pays no
/// fault for any of them.
void touchPages(void *memory, size_t bytes);

/// The bytes of one row of a bitmap `width` pixels wide in `format`: rows start on 32-bit
/// boundaries, as QImage's own do.
qsizetype bytesPerLine(int width, QImage::Format format);

} // namespace PdfBitmapBytes

} // namespace sorin
