// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf/pdf_bitmap_memory.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace sorin::PdfBitmapMemory {

namespace {

struct Block
{
    void *memory;
    size_t bytes;
};

std::mutex g_mutex;
std::vector<Block> g_kept;
size_t g_keptBytes = 0;

/// Called when the last copy of a bitmap made by allocate() goes away, with its block: keeps the
/// memory for the next bitmap of its size while there is room, else frees it.
void letGo(void *info)
{
    auto *block = static_cast<Block *>(info);
    {
        std::lock_guard lock(g_mutex);
        if (g_keptBytes + block->bytes <= size_t(kKeptBytes)) {
            g_kept.push_back(*block);
            g_keptBytes += block->bytes;
            delete block;
            return;
        }
    }
    std::free(block->memory);
    delete block;
}

} // namespace

QImage allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows start on 32-bit boundaries, as QImage's own do.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());

    void *memory = nullptr;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
            if (it->bytes == bytes) {
                memory = it->memory;
                g_keptBytes -= it->bytes;
                g_kept.erase(it);
                break;
            }
        }
    }
    if (!memory)
        memory = std::malloc(bytes);
    if (!memory)
        return {};
    auto *block = new Block{memory, bytes};
    return QImage(static_cast<uchar *>(memory), size.width(), size.height(), bytesPerLine, format,
                  letGo, block);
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

} // namespace sorin::PdfBitmapMemory
