#include "pdf_bitmap_scaling.h"

#include <algorithm>
#include <cmath>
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
                const double covered = std::min(right, double(start + k + 1))
                        - std::max(left, double(start + k));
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
    const int value = int(mean + 0.5f);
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

} // namespace

QImage pdfScaleDownByArea(const PdfPictureRows &rows, QSize size, int channels, QSize target,
                          const std::function<bool()> &aborted)
{
    if (target.isEmpty() || target.width() > size.width() || target.height() > size.height()
        || (channels != 1 && channels != 3))
        return {};
    QImage bitmap(target, channels == 1 ? QImage::Format_Grayscale8
                                        : QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return {};

    const Footprints lines(size.height(), target.height());
    const Footprints columns(size.width(), target.width());
    const size_t width = size_t(size.width()) * size_t(channels);
    // One bitmap row at a time: the picture rows under it blended at full width, then each run of
    // pixels under a bitmap pixel averaged.
    std::vector<float> blended(width);
    for (int y = 0; y < target.height(); ++y) {
        if (y % kRowsPerAbortCheck == 0 && aborted && aborted())
            return {};
        bool started = false;
        for (int k = 0; k < lines.taps; ++k) {
            const float weight = lines.weights[size_t(y) * size_t(lines.taps) + size_t(k)];
            if (weight == 0)
                continue;
            const uchar *source = rows(lines.first[size_t(y)] + k);
            if (!source)
                return {};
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
        if (channels == 1)
            averageColumns<1>(blended.data(), columns, bitmap.scanLine(y));
        else
            averageColumns<3>(blended.data(), columns, bitmap.scanLine(y));
    }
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
