// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_bitmap_scaling.h"

#include "bitmaps/pdf_bitmap_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sorin {

namespace {

// Bitmap rows made between two looks at whether the render was cancelled.
constexpr int kRowsPerAbortCheck = 64;

/// Which picture pixels one bitmap column (or row) averages: `taps` of them from `first`, with
/// weights that sum to 1 (the share of each that the bitmap pixel covers). Every bitmap pixel has
/// the same number of taps, trailing ones weighing 0, so that the loops have a fixed length.
struct Footprints
{
    int taps = 0;
    std::vector<int> first;
    std::vector<float> weights; ///< `taps` per bitmap pixel

    Footprints(int from, int to)
    {
        const double scale = double(from) / to; // picture pixels per bitmap pixel, >= 1
        taps = std::min(from, int(std::ceil(scale)) + 1);
        first.resize(size_t(to));
        weights.assign(size_t(to) * size_t(taps), 0.0f);
        for (int i = 0; i < to; ++i) {
            const double left = i * scale;
            const double right = (i + 1) * scale;
            const int start = std::clamp(int(std::floor(left)), 0, from - taps);
            first[size_t(i)] = start;
            for (int k = 0; k < taps; ++k) {
                const double covered =
                        std::min(right, double(start + k + 1)) - std::max(left, double(start + k));
                if (covered > 0)
                    weights[size_t(i) * size_t(taps) + size_t(k)] = float(covered / scale);
            }
        }
    }
};

/// A mean of 8-bit values, rounded to the nearest. The weights sum to 1, so it exceeds 255 only by
/// a rounding error.
inline uchar toByte(float mean)
{
    // A mean of pixel values is never negative, so adding a half rounds it; std::lround would be
    // a call for every pixel.
    const int value = int(mean + 0.5f); // NOLINT(bugprone-incorrect-roundings)
    return uchar(value < 255 ? value : 255);
}

/// Averages the runs of `blended` (one row, Channels interleaved) under each bitmap pixel into
/// `out`. `Taps` is the columns' tap count when it is known at compile time (the common
/// reductions), 0 otherwise.
template<int Channels, int Taps>
void averageColumns(const float *blended, const Footprints &columns, uchar *out)
{
    const int taps = Taps > 0 ? Taps : columns.taps;
    const size_t count = columns.first.size();
    const int *first = columns.first.data();
    const float *weights = columns.weights.data();
    for (size_t x = 0; x < count; ++x) {
        const float *from = blended + size_t(first[x]) * Channels;
        const float *weight = weights + x * size_t(taps);
        float sum[Channels] = {};
        for (int k = 0; k < taps; ++k) {
            for (int c = 0; c < Channels; ++c)
                sum[c] += weight[k] * from[k * Channels + c];
        }
        if constexpr (Channels == 1) {
            out[x] = toByte(sum[0]);
        } else {
            uchar *pixel = out + x * 4;
            for (int c = 0; c < Channels; ++c)
                pixel[c] = toByte(sum[c]);
            pixel[3] = 255;
        }
    }
}

template<int Channels>
void averageColumns(const float *blended, const Footprints &columns, uchar *out)
{
    switch (columns.taps) {
    case 2:
        averageColumns<Channels, 2>(blended, columns, out);
        return;
    case 3:
        averageColumns<Channels, 3>(blended, columns, out);
        return;
    default:
        averageColumns<Channels, 0>(blended, columns, out);
        return;
    }
}

/// Blends the picture rows under bitmap row `y` into `blended` (the whole picture width).
/// Returns false when a row cannot be had.
bool blendRows(const PdfPictureRows &rows, const Footprints &lines, int y,
               std::vector<float> &blended)
{
    const size_t width = blended.size();
    bool started = false;
    for (int k = 0; k < lines.taps; ++k) {
        const float weight = lines.weights[size_t(y) * size_t(lines.taps) + size_t(k)];
        if (weight == 0)
            continue;
        const uchar *source = rows(lines.first[size_t(y)] + k);
        if (!source)
            return false;
        float *into = blended.data();
        if (started) {
            for (size_t x = 0; x < width; ++x)
                into[x] += weight * float(source[x]);
        } else {
            for (size_t x = 0; x < width; ++x)
                into[x] = weight * float(source[x]);
            started = true;
        }
    }
    return true;
}

#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define SORIN_SCALE_FOUR_ROWS 1

// Four bitmap rows are averaged across together: the columns' weights are the same on every row,
// so the rows side by side give the horizontal pass four-wide arithmetic (SSE, NEON), which a
// single row, with its runs of two or three pixels, does not.
constexpr int kBandRows = 4;
using Lanes = float __attribute__((vector_size(kBandRows * sizeof(float))));
using IntLanes = int __attribute__((vector_size(kBandRows * sizeof(int))));

inline Lanes loadLanes(const float *from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

inline void storeLanes(float *to, Lanes lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

/// Interleaves four blended rows: value i of row r goes to band[i * 4 + r].
void interleave(const std::vector<float> (&blended)[kBandRows], float *band)
{
    const size_t width = blended[0].size();
    size_t i = 0;
    for (; i + kBandRows <= width; i += kBandRows) {
        // A 4 x 4 transpose.
        const Lanes a = loadLanes(blended[0].data() + i);
        const Lanes b = loadLanes(blended[1].data() + i);
        const Lanes c = loadLanes(blended[2].data() + i);
        const Lanes d = loadLanes(blended[3].data() + i);
        const Lanes abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);
        const Lanes abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);
        const Lanes cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
        const Lanes cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
        storeLanes(band + (i + 0) * kBandRows, __builtin_shufflevector(abLow, cdLow, 0, 1, 4, 5));
        storeLanes(band + (i + 1) * kBandRows, __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7));
        storeLanes(band + (i + 2) * kBandRows, __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5));
        storeLanes(band + (i + 3) * kBandRows, __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7));
    }
    for (; i < width; ++i) {
        for (int r = 0; r < kBandRows; ++r)
            band[i * kBandRows + size_t(r)] = blended[r][i];
    }
}

/// The horizontal pass of four rows at once, from their interleaved band into `out[r]`.
template<int Channels, int Taps>
void averageColumnsOfBand(const float *band, const Footprints &columns, uchar *const *out)
{
    const int taps = Taps > 0 ? Taps : columns.taps;
    const size_t count = columns.first.size();
    const int *first = columns.first.data();
    const float *weights = columns.weights.data();
    for (size_t x = 0; x < count; ++x) {
        const float *from = band + size_t(first[x]) * Channels * kBandRows;
        const float *weight = weights + x * size_t(taps);
        Lanes sum[Channels] = {};
        for (int k = 0; k < taps; ++k) {
            const Lanes w = Lanes{} + weight[k];
            for (int c = 0; c < Channels; ++c)
                sum[c] += w * loadLanes(from + (k * Channels + c) * kBandRows);
        }
        // Rounded to the nearest. The weights sum to 1 to within a few parts in ten million, so
        // a mean stays below 255.5 and needs no clamp.
        IntLanes rounded[Channels];
        for (int c = 0; c < Channels; ++c)
            rounded[c] = __builtin_convertvector(sum[c] + 0.5f, IntLanes);
        for (int r = 0; r < kBandRows; ++r) {
            if constexpr (Channels == 1) {
                out[r][x] = uchar(rounded[0][r]);
            } else {
                uchar *pixel = out[r] + x * 4;
                for (int c = 0; c < Channels; ++c)
                    pixel[c] = uchar(rounded[c][r]);
                pixel[3] = 255;
            }
        }
    }
}

template<int Channels>
void averageColumnsOfBand(const float *band, const Footprints &columns, uchar *const *out)
{
    switch (columns.taps) {
    case 2:
        averageColumnsOfBand<Channels, 2>(band, columns, out);
        return;
    case 3:
        averageColumnsOfBand<Channels, 3>(band, columns, out);
        return;
    default:
        averageColumnsOfBand<Channels, 0>(band, columns, out);
        return;
    }
}
#endif

} // namespace

QImage pdfScaleDownByArea(const PdfPictureRows &rows, QSize size, int channels, QSize target,
                          const std::function<bool()> &aborted)
{
    if (target.isEmpty() || target.width() > size.width() || target.height() > size.height()
        || (channels != 1 && channels != 3))
        return {};
    QImage bitmap = PdfBitmapMemory::allocate(
            target,
            channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return {};

    const Footprints lines(size.height(), target.height());
    const Footprints columns(size.width(), target.width());
    const size_t width = size_t(size.width()) * size_t(channels);
#ifdef SORIN_SCALE_FOUR_ROWS
    // Four bitmap rows at a time: for each, the picture rows under it blended at full width; the
    // four interleaved; then each run of pixels under a bitmap pixel averaged, four rows at once.
    std::vector<float> blended[kBandRows];
    for (auto &row : blended)
        row.resize(width);
    std::vector<float> band(width * kBandRows);
    std::vector<uchar> spare(size_t(bitmap.bytesPerLine())); // for rows past the last one
    uchar *out[kBandRows] = {};
    for (int y0 = 0; y0 < target.height(); y0 += kBandRows) {
        if (y0 % kRowsPerAbortCheck == 0 && aborted && aborted())
            return {};
        for (int r = 0; r < kBandRows; ++r) {
            const int y = y0 + r;
            if (y < target.height()) {
                if (!blendRows(rows, lines, y, blended[r]))
                    return {};
                out[r] = bitmap.scanLine(y);
            } else {
                blended[r] = blended[r - 1];
                out[r] = spare.data();
            }
        }
        interleave(blended, band.data());
        if (channels == 1)
            averageColumnsOfBand<1>(band.data(), columns, out);
        else
            averageColumnsOfBand<3>(band.data(), columns, out);
    }
#else
    // One bitmap row at a time: the picture rows under it blended at full width, then each run of
    // pixels under a bitmap pixel averaged.
    std::vector<float> blended(width);
    for (int y = 0; y < target.height(); ++y) {
        if (y % kRowsPerAbortCheck == 0 && aborted && aborted())
            return {};
        if (!blendRows(rows, lines, y, blended))
            return {};
        if (channels == 1)
            averageColumns<1>(blended.data(), columns, bitmap.scanLine(y));
        else
            averageColumns<3>(blended.data(), columns, bitmap.scanLine(y));
    }
#endif
    return bitmap;
}

QImage pdfScaleDownByArea(const uchar *pixels, QSize size, qsizetype stride, int channels,
                          QSize target, const std::function<bool()> &aborted)
{
    if (!pixels || stride < qsizetype(size.width()) * channels)
        return {};
    return pdfScaleDownByArea([pixels, stride](int y) { return pixels + y * stride; }, size,
                              channels, target, aborted);
}

} // namespace sorin
