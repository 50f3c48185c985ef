// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf/pdf_bitmap_memory.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#define SORIN_BITMAP_RESERVE 1
#endif
#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <map>
#define SORIN_BITMAP_SHARED 1
#endif

namespace sorin::PdfBitmapMemory {

namespace {

struct Block
{
    void *memory;
    size_t bytes;
    /// Cut from the reserve: whole pages of a mapping of their own, given back with munmap.
    bool mapped = false;
    /// The shared memory file mapped at `memory` (useSharedMemory), closed with the mapping.
    int sharedFile = -1;
};

std::mutex g_mutex;
std::vector<Block> g_kept;
size_t g_keptBytes = 0;
/// What is left of the reserve: [g_reserve, g_reserve + g_reserveBytes), whole pages.
char *g_reserve = nullptr;
size_t g_reserveBytes = 0;
/// Whether bitmaps are mapped from shared memory files (useSharedMemory).
bool g_shared = false;
#ifdef SORIN_BITMAP_SHARED
/// The shared memory file of each live shared bitmap, by its memory.
std::map<const void *, int> g_sharedFiles;
#endif

size_t pageBytes()
{
#ifdef SORIN_BITMAP_RESERVE
    static const size_t bytes = size_t(sysconf(_SC_PAGESIZE));
    return bytes;
#else
    return 4096;
#endif
}

size_t wholePages(size_t bytes)
{
    const size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

void release(const Block &block)
{
#ifdef SORIN_BITMAP_SHARED
    if (block.sharedFile >= 0) {
        {
            std::lock_guard lock(g_mutex);
            g_sharedFiles.erase(block.memory);
        }
        munmap(block.memory, wholePages(block.bytes));
        ::close(block.sharedFile);
        return;
    }
#endif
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
    // A shared bitmap's memory may still be mapped by the process it was handed to: never reused.
    if (block->sharedFile < 0) {
        std::lock_guard lock(g_mutex);
        if (g_keptBytes + block->bytes <= size_t(kKeptBytes)) {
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

/// A mapping of a shared memory file of its own for `bytes`, sealed against shrinking so that the
/// process it is handed to can read it safely; an empty block when it cannot be had.
Block mapShared(size_t bytes)
{
#ifdef SORIN_BITMAP_SHARED
    const int fd = memfd_create("sorin-bitmap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return {};
    void *memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0
        && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        // Its pages made in one call: half the time of a fault for each as the bitmap is drawn
        // (3.8 against 7.9 ms for a page's 2.3 MB here).
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return {};
    }
    std::lock_guard lock(g_mutex);
    g_sharedFiles[memory] = fd;
    return {memory, bytes, false, fd};
#else
    Q_UNUSED(bytes);
    return {};
#endif
}

} // namespace

void useSharedMemory()
{
    std::lock_guard lock(g_mutex);
    g_shared = true;
}

int sharedMemoryFile(const QImage &bitmap)
{
#ifdef SORIN_BITMAP_SHARED
    std::lock_guard lock(g_mutex);
    const auto found = g_sharedFiles.find(bitmap.constBits());
    return found == g_sharedFiles.end() ? -1 : found->second;
#else
    Q_UNUSED(bitmap);
    return -1;
#endif
}

QImage allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows start on 32-bit boundaries, as QImage's own do.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());

    Block taken;
    bool shared = false;
    {
        std::lock_guard lock(g_mutex);
        shared = g_shared;
        if (!shared)
            taken = takeKept(bytes);
    }
    if (shared)
        taken = mapShared(bytes);
    else if (!taken.memory)
        taken = {std::malloc(bytes), bytes};
    if (!taken.memory)
        return {};
    auto *block = new Block(taken);
    return QImage(static_cast<uchar *>(taken.memory), size.width(), size.height(), bytesPerLine,
                  format, letGo, block);
}

QImage converted(const QImage &bitmap, QImage::Format format)
{
    if (bitmap.isNull() || format == QImage::Format_Invalid || bitmap.format() == format)
        return bitmap;
    const bool toWords = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    const QImage::Format from = bitmap.format();
    const bool fromGrey = from == QImage::Format_Grayscale8;
    const bool fromBytes = from == QImage::Format_RGBA8888_Premultiplied
            || from == QImage::Format_RGBX8888;
    if (!toWords || !(fromGrey || fromBytes))
        return bitmap.convertToFormat(format);

    QImage out = allocate(bitmap.size(), format);
    if (out.isNull())
        return {};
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
                          (size_t(kKeptBytes) - std::min(g_keptBytes, size_t(kKeptBytes))) / pageBytes() * pageBytes());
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
    auto *pages = static_cast<volatile char *>(memory);
    for (size_t at = 0; at < wanted; at += pageBytes())
        pages[at] = 0;
    std::lock_guard lock(g_mutex);
    // Another call may have made a reserve meanwhile, or bitmaps filled the kept limit.
    if (g_reserveBytes > 0 || g_keptBytes + wanted > size_t(kKeptBytes)) {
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
