// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// JPEG files for the scanned-page tests, written with libjpeg on the spot so that every variant the
// decoders meet can be made: colour spaces with and without their markers, progressive scans, and
// hostile files (a scan repeated thousands of times, a header that claims a larger picture).

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace jpegtest {

struct Options
{
    /// How the picture is stored: JCS_GRAYSCALE, JCS_YCbCr, JCS_RGB or JCS_CMYK.
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool jfif = true; ///< a JFIF marker (libjpeg writes one for greyscale and YCbCr)
    bool adobe = false; ///< an Adobe marker, whose transform says how the picture is stored
    bool progressive = false;
    int quality = 95;
};

/// Fills `row` (the picture's width times 1, 3 or 4 components) with row `y`.
using RowSource = std::function<void(int y, unsigned char *row)>;

inline int componentsOf(J_COLOR_SPACE stored)
{
    return stored == JCS_GRAYSCALE ? 1 : stored == JCS_CMYK ? 4 : 3;
}

inline QByteArray encode(QSize size, const Options &options, const RowSource &rows)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // the options here are valid: an error ends the test program
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    const int components = componentsOf(options.stored);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, options.stored);
    info.write_JFIF_header = options.jfif;
    info.write_Adobe_marker = options.adobe;
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(size.width()) * size_t(components));
    while (info.next_scanline < info.image_height) {
        rows(int(info.next_scanline), row.data());
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

/// `picture` (Format_Grayscale8 for greyscale, any colour format else) stored as `options` say;
/// CMYK is written as the inverted values Adobe's programs write (255 is no ink).
inline QByteArray encode(const QImage &picture, const Options &options)
{
    const QImage source = options.stored == JCS_GRAYSCALE
            ? picture.convertToFormat(QImage::Format_Grayscale8)
            : picture.convertToFormat(QImage::Format_RGB888);
    const int components = componentsOf(options.stored);
    return encode(picture.size(), options, [&](int y, unsigned char *row) {
        const uchar *from = source.constScanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            if (components == 1) {
                row[x] = from[x];
            } else if (components == 3) {
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = from[x * 3 + c];
            } else {
                // Inverted CMYK of an RGB colour: C = 1 - R and so on, no black; inverted again.
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = from[x * 3 + c];
                row[x * 4 + 3] = 255;
            }
        }
    });
}

/// Where the segment of the `n`-th (0-based) marker `code` starts (its 0xFF), or -1. Markers are
/// found by their bytes, as a file this small and plain has them nowhere else but in scans that
/// libjpeg byte-stuffs.
inline qsizetype findMarker(const QByteArray &jpeg, unsigned char code, int n = 0)
{
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = jpeg.indexOf(QByteArray("\xFF") + char(code), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

/// Where the marker after the scan that starts at `sos` begins.
inline qsizetype scanEnd(const QByteArray &jpeg, qsizetype sos)
{
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    qsizetype i = sos + 2 + ((data[sos + 2] << 8) | data[sos + 3]);
    for (; i + 1 < jpeg.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] != 0 && !(data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7))
            return i;
    }
    return jpeg.size();
}

/// `jpeg` with its `n`-th scan (header and data) written `times` more times after it.
inline QByteArray repeatScan(const QByteArray &jpeg, int n, int times)
{
    const qsizetype sos = findMarker(jpeg, 0xDA, n);
    const qsizetype end = scanEnd(jpeg, sos);
    return jpeg.left(end) + jpeg.mid(sos, end - sos).repeated(times) + jpeg.mid(end);
}

/// `jpeg` with its frame header (baseline or progressive) claiming a picture of `size`.
inline QByteArray withFrameSize(QByteArray jpeg, QSize size)
{
    qsizetype sof = findMarker(jpeg, 0xC0);
    if (sof < 0)
        sof = findMarker(jpeg, 0xC2);
    jpeg[sof + 5] = char(size.height() >> 8);
    jpeg[sof + 6] = char(size.height() & 0xFF);
    jpeg[sof + 7] = char(size.width() >> 8);
    jpeg[sof + 8] = char(size.width() & 0xFF);
    return jpeg;
}

/// A flat grey progressive JPEG of `size` whose second scan (an AC scan: a few dozen bytes for a
/// flat picture) is repeated `times` more times: libjpeg reads every scan before the first row.
inline QByteArray manyScans(QSize size, int times)
{
    Options options;
    options.stored = JCS_GRAYSCALE;
    options.progressive = true;
    options.quality = 50;
    const QByteArray plain = encode(size, options, [&](int, unsigned char *row) {
        std::fill(row, row + size.width(), 128);
    });
    return repeatScan(plain, 1, times);
}

} // namespace jpegtest
