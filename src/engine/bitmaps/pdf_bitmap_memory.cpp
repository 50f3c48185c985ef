// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_bitmap_memory.h"

#include "bitmaps/pdf_bitmap_bytes.h"
#include "bitmaps/pdf_block_pool.h"
#include "bitmaps/pdf_shared_bitmaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#define SORIN_BITMAP_RESERVE 1
#endif

namespace sorin::PdfBitmapMemory {

namespace {

using PdfBitmapBytes::pageBytes;
using PdfBitmapBytes::wholePages;

struct Block
{
    void *memory;
    size_t bytes;
    /// Cut from the reserve: whole pages of a mapping of their own, given back with munmap.
    bool mapped = false;
};

std::mutex g_mutex;
/// The let-go bitmaps' memory, up to keepAtMost's bound, and the reserve (whole pages of a mapping
/// of its own), which counts against that bound.
PdfBlockPool<Block> g_pool(size_t(kKeptBytes), PdfBlockPool<Block>::Reserve::InBudget);
/// Whether bitmaps too large to keep come from shared memory files (useSharedMemory).
bool g_shared = false;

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
    std::optional<Block> freed;
    {
        std::lock_guard lock(g_mutex);
        freed = g_pool.giveBack(*block);
    }
    if (freed)
        release(*freed);
    delete block;
}

/// Memory for `bytes` out of the kept blocks (one of that size) or the reserve (whole pages cut
/// from its front); the block is empty when neither has it. Called with g_mutex held.
Block takeKept(size_t bytes)
{
    const auto cutFront = [](Block &reserve, size_t wanted) -> std::optional<Block> {
        const Block block{reserve.memory, wanted, true};
        const size_t cut = wholePages(wanted);
        reserve.memory = static_cast<char *>(reserve.memory) + cut;
        reserve.bytes -= cut;
        return block;
    };
    return g_pool.take(bytes, cutFront).value_or(Block{nullptr, 0});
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

QImage allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype rowBytes = PdfBitmapBytes::bytesPerLine(size.width(), format);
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
        freed = g_pool.setBudget(size_t(std::clamp(bytes, qsizetype(0), kKeptBytes)));
    }
    for (const Block &block : freed)
        release(block);
}

void freeKept()
{
    std::vector<Block> freed;
    {
        std::lock_guard lock(g_mutex);
        freed = g_pool.takeEverything();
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
    return qsizetype(g_pool.keptBytes());
}

void reserve(qsizetype bytes)
{
#ifdef SORIN_BITMAP_RESERVE
    size_t wanted = 0;
    {
        std::lock_guard lock(g_mutex);
        if (g_pool.hasReserve() || bytes <= 0)
            return;
        wanted = std::min(wholePages(size_t(bytes)), g_pool.room() / pageBytes() * pageBytes());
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
    PdfBitmapBytes::touchPages(memory, wanted);
    std::lock_guard lock(g_mutex);
    // Another call may have made a reserve meanwhile, or bitmaps filled the kept limit.
    if (g_pool.setReserve(Block{memory, wanted, true}))
        munmap(memory, wanted);
#else
    Q_UNUSED(bytes);
#endif
}

qsizetype reservedBytes()
{
    std::lock_guard lock(g_mutex);
    return qsizetype(g_pool.reservedBytes());
}

} // namespace sorin::PdfBitmapMemory
