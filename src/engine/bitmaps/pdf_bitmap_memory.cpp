// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_bitmap_memory.h"

#include "bitmaps/pdf_shared_bitmaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#define SORIN_BITMAP_RESERVE 1
#endif

namespace sorin::PdfBitmapMemory {

namespace {

struct Block
{
    void *memory;
    size_t bytes;
    /// Cut from the reserve: whole pages of a mapping of their own, given back with munmap.
    bool mapped = false;
};

std::mutex g_mutex;
std::vector<Block> g_kept;
size_t g_keptBytes = 0;
/// The most kept at once (keepAtMost).
size_t g_keptLimit = size_t(kKeptBytes);
/// What is left of the reserve: [g_reserve, g_reserve + g_reserveBytes), whole pages.
char *g_reserve = nullptr;
size_t g_reserveBytes = 0;
/// Whether bitmaps too large to keep come from shared memory files (useSharedMemory).
bool g_shared = false;

size_t pageBytes()
{
#ifdef SORIN_BITMAP_RESERVE
    static const size_t bytes = size_t(sysconf(_SC_PAGESIZE));
    return bytes;
#else
    return 4096;
#endif
}

void release(const Block &block)
{
#ifdef SORIN_BITMAP_RESERVE
    if (block.mapped) {
        munmap(block.memory, wholePages(block.bytes));
        return;
    }
#endif
    std::free(block.memory);
}

/// Called when the last copy of a bitmap made by allocate() goes away, with its block: keeps the
/// memory for the next bitmap of its size while there is room, else frees it.
void letGo(void *info)
{
    auto *block = static_cast<Block *>(info);
    {
        std::lock_guard lock(g_mutex);
        if (g_keptBytes + block->bytes <= g_keptLimit) {
            g_kept.push_back(*block);
            g_keptBytes += block->bytes;
            delete block;
            return;
        }
    }
    release(*block);
    delete block;
}

/// Memory for `bytes` out of the kept blocks (one of that size) or the reserve (whole pages cut
/// from its front); the block is empty when neither has it. Called with g_mutex held.
Block takeKept(size_t bytes)
{
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
        if (it->bytes == bytes) {
            const Block block = *it;
            g_keptBytes -= block.bytes;
            g_kept.erase(it);
            return block;
        }
    }
    const size_t cut = wholePages(bytes);
    if (cut > g_reserveBytes)
        return {};
    const Block block{g_reserve, bytes, true};
    g_reserve += cut;
    g_reserveBytes -= cut;
    g_keptBytes -= cut;
    return block;
}

/// Whether converting `from` into `to` is one pass of ours: a greyscale or RGBA page's bitmap
/// spread out or reordered into the words the scene graph draws.
bool isSpreadOrReordered(QImage::Format from, QImage::Format to)
{
    const bool toWords = to == QImage::Format_RGB32 || to == QImage::Format_ARGB32_Premultiplied;
    return toWords
           && (from == QImage::Format_Grayscale8 || from == QImage::Format_RGBA8888_Premultiplied
               || from == QImage::Format_RGBX8888);
}

} // namespace

void useSharedMemory()
{
    std::lock_guard lock(g_mutex);
    g_shared = true;
}

size_t wholePages(size_t bytes)
{
    const size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

void touchPages(void *memory, size_t bytes)
{
    auto *pages = static_cast<volatile char *>(memory);
    for (size_t at = 0; at < bytes; at += pageBytes())
        pages[at] = 0;
}

qsizetype bytesPerLine(int width, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return ((qsizetype(width) * depth + 31) / 32) * 4;
}

QImage allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype rowBytes = bytesPerLine(size.width(), format);
    const size_t bytes = size_t(rowBytes) * size_t(size.height());

    Block taken;
    bool shared = false;
    {
        std::lock_guard lock(g_mutex);
        shared = g_shared && bytes > size_t(kKeptBytes);
        if (!shared)
            taken = takeKept(bytes);
    }
    // Outside the data limit of a render child, whose bitmaps are bounded by what the reader asks
    // for: a part of a page zoomed in takes up to 256 MB in its drawing format.
    if (shared)
        return PdfSharedBitmaps::allocate(size, format);
    if (!taken.memory)
        taken = {std::malloc(bytes), bytes};
    if (!taken.memory)
        return {};
    auto *block = new Block(taken);
    return QImage(static_cast<uchar *>(taken.memory), size.width(), size.height(), rowBytes, format,
                  letGo, block);
}

QImage converted(const QImage &bitmap, QImage::Format format)
{
    if (bitmap.isNull() || format == QImage::Format_Invalid || bitmap.format() == format)
        return bitmap;
    if (!isSpreadOrReordered(bitmap.format(), format))
        return bitmap.convertToFormat(format);
    return convertedInto(bitmap, format, allocate);
}

QImage convertedInto(const QImage &bitmap, QImage::Format format,
                     QImage (*allocator)(QSize, QImage::Format))
{
    if (bitmap.isNull())
        return {};
    if (format == QImage::Format_Invalid)
        format = bitmap.format();
    if (bitmap.format() != format && !isSpreadOrReordered(bitmap.format(), format)) {
        const QImage other = bitmap.convertToFormat(format);
        return other.isNull() ? QImage() : convertedInto(other, format, allocator);
    }
    QImage out = allocator(bitmap.size(), format);
    if (out.isNull())
        return {};
    if (bitmap.format() == format) {
        for (int y = 0; y < bitmap.height(); ++y)
            std::memcpy(out.scanLine(y), bitmap.constScanLine(y),
                        size_t(std::min(bitmap.bytesPerLine(), out.bytesPerLine())));
        return out;
    }
    const bool fromGrey = bitmap.format() == QImage::Format_Grayscale8;
    const int width = bitmap.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        const uchar *in = bitmap.constScanLine(y);
        auto *words = reinterpret_cast<quint32 *>(out.scanLine(y));
        // Pages are opaque (rendered on white), so alpha is 255 and premultiplying changes
        // nothing: each pixel is only spread out (grey) or has its bytes reordered (RGBA).
        if (fromGrey) {
            for (int x = 0; x < width; ++x)
                words[x] = 0xff000000u | quint32(in[x]) * 0x010101u;
        } else {
            for (int x = 0; x < width; ++x) {
                const uchar *p = in + 4 * x;
                words[x] = 0xff000000u | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
            }
        }
    }
    return out;
}

void keepAtMost(qsizetype bytes)
{
    std::vector<Block> freed;
    {
        std::lock_guard lock(g_mutex);
        g_keptLimit = size_t(std::clamp(bytes, qsizetype(0), kKeptBytes));
        // The oldest first: the newest are the likeliest to fit the next page.
        while (g_keptBytes > g_keptLimit && !g_kept.empty()) {
            freed.push_back(g_kept.front());
            g_keptBytes -= g_kept.front().bytes;
            g_kept.erase(g_kept.begin());
        }
    }
    for (const Block &block : freed)
        release(block);
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

qsizetype keptBytes()
{
    std::lock_guard lock(g_mutex);
    return qsizetype(g_keptBytes);
}

void reserve(qsizetype bytes)
{
#ifdef SORIN_BITMAP_RESERVE
    size_t wanted = 0;
    {
        std::lock_guard lock(g_mutex);
        if (g_reserveBytes > 0 || bytes <= 0)
            return;
        wanted = std::min(wholePages(size_t(bytes)),
                          (g_keptLimit - std::min(g_keptBytes, g_keptLimit)) / pageBytes()
                                  * pageBytes());
    }
    if (wanted == 0)
        return;
    // One mapping, its pages faulted in by the kernel in one call where it can (a fault every
    // page otherwise, here, where nothing waits for it).
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void *memory = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (memory == MAP_FAILED)
        return;
    touchPages(memory, wanted);
    std::lock_guard lock(g_mutex);
    // Another call may have made a reserve meanwhile, or bitmaps filled the kept limit.
    if (g_reserveBytes > 0 || g_keptBytes + wanted > g_keptLimit) {
        munmap(memory, wanted);
        return;
    }
    g_reserve = static_cast<char *>(memory);
    g_reserveBytes = wanted;
    g_keptBytes += wanted;
#else
    Q_UNUSED(bytes);
#endif
}

qsizetype reservedBytes()
{
    std::lock_guard lock(g_mutex);
    return qsizetype(g_reserveBytes);
}

} // namespace sorin::PdfBitmapMemory
