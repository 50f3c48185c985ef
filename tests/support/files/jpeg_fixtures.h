// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// JPEG files for the scanned-page tests, written with libjpeg on the spot so that every variant the
// decoders meet can be made: colour spaces with and without their markers, progressive scans, and
// hostile files (a scan repeated thousands of times, a header that claims a larger picture).

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdio>
#include <functional>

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
    /// Components identified as 1, 2, 3 (libjpeg names an RGB picture's R, G, B), which tells a
    /// decoder without markers to go by nothing.
    bool numberedComponents = false;
};

/// Fills `row` (the picture's width times 1, 3 or 4 components) with row `y`.
using RowSource = std::function<void(int y, unsigned char *row)>;

/// A picture of `size` whose rows `rows` gives, stored as `options` say.
QByteArray encode(QSize size, const Options &options, const RowSource &rows);

/// `picture` (Format_Grayscale8 for greyscale, any colour format else) stored as `options` say;
/// CMYK is written as the inverted values Adobe's programs write (255 is no ink).
QByteArray encode(const QImage &picture, const Options &options);

/// `jpeg` with its `n`-th scan (header and data) written `times` more times after it.
QByteArray repeatScan(const QByteArray &jpeg, int n, int times);

/// `jpeg` with its frame header (baseline or progressive) claiming a picture of `size`.
QByteArray withFrameSize(QByteArray jpeg, QSize size);

/// A flat grey progressive JPEG of `size` whose second scan (an AC scan: a few dozen bytes for a
/// flat picture) is repeated `times` more times: libjpeg reads every scan before the first row.
QByteArray manyScans(QSize size, int times);

} // namespace jpegtest
