// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_bitmap_bytes.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace sorin::PdfBitmapBytes {

// Sizes bitmap rows and memory, with rounding and touching both stepping by one page size.
size_t pageBytes()
{
#if defined(Q_OS_UNIX)
    static const size_t bytes = size_t(sysconf(_SC_PAGESIZE));
    return bytes;
#else
    return 4096;
#endif
}

size_t wholePages(size_t bytes)
{
    const size_t page = pageBytes();
    // With 4096-byte pages, 5000 gives 9095 / 4096 * 4096 = 8192.
    return (bytes + page - 1) / page * page;
}

void touchPages(void *memory, size_t bytes)
{
    // Volatile, so the compiler cannot drop stores that nothing reads.
    auto *pages = static_cast<volatile char *>(memory);
    for (size_t at = 0; at < bytes; at += pageBytes())
        pages[at] = 0;
}

qsizetype bytesPerLine(int width, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Five 8-bit pixels: (40 + 31) / 32 * 4 = 8 bytes.
    return ((qsizetype(width) * depth + 31) / 32) * 4;
}

} // namespace sorin::PdfBitmapBytes
