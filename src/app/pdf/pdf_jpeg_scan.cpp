#include "pdf_jpeg_scan.h"

#include "pdf_bitmap_scaling.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace sorin {

namespace {

// The JPEG reductions libjpeg decodes fastest, as denominators of the picture's size.
constexpr unsigned int kReductions[] = {8, 4, 2, 1};

/// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
/// setjmp of the call that failed. Each call into libjpeg is made from a small function with no
/// C++ objects in its frame, so that the jump skips no destructor.
struct Decoder
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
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

bool start(Decoder &d, const unsigned char *data, size_t size, int components, int colorTransform,
           int targetWidth, int targetHeight)
{
    if (setjmp(d.failed))
        return false;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    if (d.info.num_components != components)
        return false;
    switch (d.info.num_components) {
    case 1:
        d.info.out_color_space = JCS_GRAYSCALE;
        break;
    case 3:
        if (colorTransform == 0)
            d.info.jpeg_color_space = JCS_RGB;
        else if (colorTransform == 1)
            d.info.jpeg_color_space = JCS_YCbCr;
        if (d.info.jpeg_color_space != JCS_RGB && d.info.jpeg_color_space != JCS_YCbCr)
            return false;
        d.info.out_color_space = JCS_RGB;
        break;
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

QImage pdfDecodeJpegScan(const unsigned char *data, size_t size, int components, int colorTransform,
                         QSize target, const std::function<bool()> &aborted)
{
    if (!data || size == 0 || target.isEmpty())
        return {};
    Decoder d{};
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onError;
    d.errors.emit_message = onMessage;
    d.info.client_data = &d;
    jpeg_create_decompress(&d.info);

    QImage bitmap;
    if (start(d, data, size, components, colorTransform, target.width(), target.height())) {
        const int channels = d.info.output_components;
        const QSize decoded(int(d.info.output_width), int(d.info.output_height));
        // The rows the scaler may still need: as many as one bitmap row spans, and one more.
        const int window = int(decoded.height() / target.height()) + 3;
        const size_t stride = size_t(decoded.width()) * size_t(channels);
        std::vector<unsigned char> band(stride * size_t(window));
        const auto rows = [&](int y) -> const uchar * {
            while (int(d.info.output_scanline) <= y) {
                unsigned char *row = band.data() + stride * (d.info.output_scanline % window);
                if (!readRow(d, row))
                    return nullptr;
            }
            return band.data() + stride * size_t(y % window);
        };
        bitmap = pdfScaleDownByArea(rows, decoded, channels, target, aborted);
    }
    // Rows the bitmap did not need, and whatever follows the picture, are never read.
    jpeg_destroy_decompress(&d.info);
    return bitmap;
}

} // namespace sorin
