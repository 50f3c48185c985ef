// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_jpeg_scan.h"

#include "bitmaps/pdf_bitmap_scaling.h"

#include <QScopeGuard>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace sorin {

namespace {

// The JPEG reductions libjpeg decodes fastest, as denominators of the picture's size.
constexpr unsigned int kReductions[] = {8, 4, 2, 1};

// Scans a JPEG may have. Encoders write 1 (baseline) to a few dozen (progressive, the finest
// scripts); a hostile file repeats one scan thousands of times, and libjpeg reads every one of
// them before the first row comes out.
constexpr int kMaxScans = 500;

// Blocks decoded over all scans (see PdfJpegMarkers::blockScans): a hundred scans of an
// 8000 x 8000 greyscale picture, about 0.7 s on a desktop, ten times what a 600 dpi A4 colour scan
// costs. Beyond that a page would hold a render thread for seconds that no cancel can shorten in
// the rendering library's decoder.
constexpr double kMaxBlockScans = 1e8;

constexpr int kBlockSide = 8;
constexpr size_t kBytesPerBlock = 64 * sizeof(short);

bool isFrameHeader(unsigned char marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressive(unsigned char marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

int readBigEndian16(const unsigned char *at)
{
    return (int(at[0]) << 8) | int(at[1]);
}

size_t roundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

/// Where the marker after the entropy-coded data that starts at `from` begins (its 0xFF), or
/// `size`. Stuffed zeros (FF 00) and restart markers belong to the data.
size_t skipEntropyCodedData(const unsigned char *data, size_t size, size_t from)
{
    size_t i = from;
    while (i < size) {
        const auto *ff = static_cast<const unsigned char *>(std::memchr(data + i, 0xFF, size - i));
        if (!ff)
            return size;
        size_t next = size_t(ff - data) + 1;
        while (next < size && data[next] == 0xFF)
            ++next;
        if (next >= size)
            return size;
        if (data[next] != 0 && !(data[next] >= 0xD0 && data[next] <= 0xD7))
            return next - 1;
        i = next + 1;
    }
    return size;
}

/// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
/// setjmp of the call that failed. Each call into libjpeg is made from a small function with no
/// C++ objects in its frame, so that the jump skips no destructor.
struct Decoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    const std::function<bool()> *aborted;
    double blocks; // 8 x 8 blocks of the picture, all components together
    std::jmp_buf failed;
};

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Decoder *>(info->client_data)->failed, 1);
}

void onMessage(j_common_ptr, int)
{
    // Warnings (corrupt data that libjpeg works around) are not errors.
}

/// Called by libjpeg for every row it puts out and, while it reads the scans of a progressive
/// JPEG before the first row, for every row of blocks of each scan: the render's cancel is seen
/// within milliseconds however many scans there are. The scans are counted as libjpeg reads them,
/// whatever the markers seemed to say beforehand.
void onProgress(j_common_ptr common)
{
    auto *d = reinterpret_cast<Decoder *>(common->client_data);
    const int scans = d->info.input_scan_number;
    if ((*d->aborted && (*d->aborted)()) || scans > kMaxScans || scans * d->blocks > kMaxBlockScans)
        std::longjmp(d->failed, 1);
}

bool start(Decoder &d, const unsigned char *data, size_t size, int components, int colorTransform,
           int pictureWidth, int pictureHeight, int targetWidth, int targetHeight)
{
    if (setjmp(d.failed))
        return false;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    // The header as libjpeg read it: no larger than the picture the document declares.
    if (d.info.num_components != components || int(d.info.image_width) > pictureWidth
        || int(d.info.image_height) > pictureHeight)
        return false;
    d.blocks = 0;
    for (int c = 0; c < d.info.num_components; ++c)
        d.blocks +=
                double(d.info.comp_info[c].width_in_blocks) * d.info.comp_info[c].height_in_blocks;
    switch (d.info.num_components) {
    case 1:
        d.info.out_color_space = JCS_GRAYSCALE;
        break;
    case 3: {
        // YCbCr unless said otherwise; the JPEG's Adobe marker before the PDF's /ColorTransform.
        // jpeg_read_header has left its guess from the markers and component names.
        int transform = colorTransform == 0 ? 0 : 1;
        if (colorTransform == kJpegTransformAsLibjpegGuesses)
            transform = d.info.jpeg_color_space == JCS_RGB ? 0 : 1;
        if (d.info.saw_Adobe_marker)
            transform = d.info.Adobe_transform;
        d.info.jpeg_color_space = transform ? JCS_YCbCr : JCS_RGB;
        d.info.out_color_space = JCS_RGB;
        break;
    }
    default:
        return false;
    }
    // The largest reduction that still leaves at least the bitmap's size.
    for (unsigned int denominator : kReductions) {
        d.info.scale_num = 1;
        d.info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&d.info);
        if (int(d.info.output_width) >= targetWidth && int(d.info.output_height) >= targetHeight)
            break;
    }
    jpeg_start_decompress(&d.info);
    return true;
}

bool readRow(Decoder &d, unsigned char *row)
{
    if (setjmp(d.failed))
        return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&d.info, rows, 1) == 1;
}

} // namespace

PdfJpegMarkers pdfReadJpegMarkers(const unsigned char *data, size_t size)
{
    PdfJpegMarkers markers;
    // Line ends before the JPEG are skipped, as the rendering library's decoder skips them.
    size_t i = 0;
    while (data && i < size && (data[i] == '\r' || data[i] == '\n'))
        ++i;
    if (!data || size - i < 4 || data[i] != 0xFF || data[i + 1] != 0xD8)
        return markers;
    int horizontal[4] = {};
    int vertical[4] = {};
    i += 2;
    while (i < size) {
        // The next marker: libjpeg skips whatever lies before it, and any fill bytes (FF FF ...).
        const auto *ff = static_cast<const unsigned char *>(std::memchr(data + i, 0xFF, size - i));
        if (!ff)
            break;
        i = size_t(ff - data) + 1;
        while (i < size && data[i] == 0xFF)
            ++i;
        if (i >= size)
            break;
        const unsigned char marker = data[i++];
        if (marker == 0xD9) // end of image
            break;
        if (marker == 0 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length follows
        if (i + 2 > size)
            break;
        // libjpeg reads a length below 2 as a segment with nothing in it.
        const size_t length = std::max(size_t(readBigEndian16(data + i)), size_t(2));
        const unsigned char *segment = data + i + 2;
        const size_t segmentSize = std::min(length - 2, size - std::min(size, i + 2));
        if (isFrameHeader(marker) && markers.size.isEmpty() && segmentSize >= 6) {
            markers.progressive = isProgressive(marker);
            markers.size = QSize(readBigEndian16(segment + 3), readBigEndian16(segment + 1));
            markers.components = segment[5];
            for (int c = 0;
                 c < std::min(markers.components, 4) && 6 + 3 * size_t(c) + 2 <= segmentSize; ++c) {
                horizontal[c] = std::max(1, segment[6 + 3 * c + 1] >> 4);
                vertical[c] = std::max(1, segment[6 + 3 * c + 1] & 15);
            }
        }
        i += length;
        if (marker == 0xDA) { // start of scan, then its data
            ++markers.scans;
            i = skipEntropyCodedData(data, size, std::min(i, size));
        }
    }

    if (markers.size.isEmpty() || markers.components < 1)
        return markers;
    const int maxHorizontal = *std::max_element(std::begin(horizontal), std::end(horizontal));
    const int maxVertical = *std::max_element(std::begin(vertical), std::end(vertical));
    size_t blocks = 0;
    size_t buffered = 0;
    for (int c = 0; c < markers.components; ++c) {
        // Components past the fourth (libjpeg allows ten) are counted as a full-size one.
        const int h = c < 4 && horizontal[c] ? horizontal[c] : std::max(maxHorizontal, 1);
        const int v = c < 4 && vertical[c] ? vertical[c] : std::max(maxVertical, 1);
        const size_t width = roundUp(size_t(markers.size.width()) * size_t(h),
                                     size_t(std::max(maxHorizontal, 1)))
                             / size_t(std::max(maxHorizontal, 1));
        const size_t height =
                roundUp(size_t(markers.size.height()) * size_t(v), size_t(std::max(maxVertical, 1)))
                / size_t(std::max(maxVertical, 1));
        const size_t across = roundUp(width, kBlockSide) / kBlockSide;
        const size_t down = roundUp(height, kBlockSide) / kBlockSide;
        blocks += across * down;
        buffered += roundUp(across, size_t(h)) * roundUp(down, size_t(v));
    }
    if (markers.progressive || markers.scans > 1)
        markers.coefficientBytes = buffered * kBytesPerBlock;
    markers.blockScans = double(blocks) * std::max(markers.scans, 1);
    return markers;
}

const char *pdfJpegOverBudget(const unsigned char *data, size_t size, QSize declared)
{
    const PdfJpegMarkers markers = pdfReadJpegMarkers(data, size);
    if (markers.size.isEmpty())
        return nullptr; // not a JPEG the decoder can start on: it fails on its own, at once
    if (markers.size.width() > declared.width() || markers.size.height() > declared.height())
        return "the picture's JPEG data claims a larger picture than the page declares";
    if (markers.coefficientBytes > kPdfJpegCoefficientLimit)
        return "the picture's JPEG data needs too much memory to decode";
    if (markers.scans > kMaxScans || markers.blockScans > kMaxBlockScans)
        return "the picture's JPEG data has too many scans to decode";
    return nullptr;
}

QImage pdfDecodeJpegScan(const unsigned char *data, size_t size, int components, int colorTransform,
                         QSize picture, QSize target, const std::function<bool()> &aborted)
{
    if (!data || size == 0 || target.isEmpty() || pdfJpegOverBudget(data, size, picture))
        return {};
    Decoder d{};
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    d.info.client_data = &d;
    d.aborted = &aborted;
    jpeg_create_decompress(&d.info);
    // libjpeg's memory is handed back however the decode ends, a std::bad_alloc from the row ring
    // or the bitmap included (the render thread turns that into a failed render and goes on).
    const auto destroy = qScopeGuard([&d] { jpeg_destroy_decompress(&d.info); });
    d.info.mem->max_memory_to_use = long(kPdfJpegMemoryLimit);
    d.progress.progress_monitor = onProgress;
    d.info.progress = &d.progress;

    QImage bitmap;
    if (start(d, data, size, components, colorTransform, picture.width(), picture.height(),
              target.width(), target.height())) {
        const int channels = d.info.output_components;
        const QSize decoded(int(d.info.output_width), int(d.info.output_height));
        // The scaler blends each row into its sums as soon as it has it, and asks for a row again
        // only right after it (a row shared by two bitmap rows): two rows are all it ever needs,
        // however many picture rows one bitmap row spans.
        constexpr int kRing = 2;
        const size_t stride = size_t(decoded.width()) * size_t(channels);
        std::vector<unsigned char> ring(stride * kRing);
        const auto rows = [&](int y) -> const uchar * {
            while (int(d.info.output_scanline) <= y) {
                unsigned char *row = ring.data() + stride * (d.info.output_scanline % kRing);
                if (!readRow(d, row))
                    return nullptr;
            }
            if (int(d.info.output_scanline) - y > kRing)
                return nullptr; // a row already let go: not how the scaler asks
            return ring.data() + stride * size_t(y % kRing);
        };
        bitmap = pdfScaleDownByArea(rows, decoded, channels, target, aborted);
    }
    // Rows the bitmap did not need, and whatever follows the picture, are never read.
    return bitmap;
}

} // namespace sorin
