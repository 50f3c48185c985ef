// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_scanned_page.h"

#include "bitmaps/pdf_bitmap_scaling.h"
#include "bitmaps/pdf_jpeg_scan.h"
#include "mupdf/pdf_render_cookie.h"

#include <algorithm>
#include <cmath>

namespace sorin {

namespace {

// How far, in bitmap pixels, the picture's edges may lie from the bitmap's and still count as
// covering it.
constexpr float kPictureEdgeSlack = 1.0f;

// What a three-component JPEG without an Adobe marker is taken to be when the PDF gives no
// /ColorTransform, as MuPDF's own decoder takes it: before 1.25, YCbCr (ISO 32000's rule); from
// 1.25, what libjpeg reads from the JPEG (its JFIF marker, or components named R, G, B). The scan
// path follows the MuPDF it is built with, as MuPDF draws the page once it is zoomed past the
// picture's size: the page keeps its colours as the reader zooms.
#if FZ_VERSION_MAJOR > 1 || (FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR >= 25)
constexpr int kUnsaidColorTransform = kJpegTransformAsLibjpegGuesses;
#else
constexpr int kUnsaidColorTransform = -1;
#endif

/// Watches a page being run: keeps the one picture drawn on it and where, or notes that something
/// else is drawn (then it stops the run by throwing an abort: the render's own cookie, which the
/// run polls, must stay untouched).
struct PictureProbe
{
    fz_device super;
    fz_image *picture;
    fz_matrix placement;
    int other;
};

PictureProbe *probeOf(fz_device *device)
{
    return reinterpret_cast<PictureProbe *>(device);
}

void drawsSomethingElse(fz_context *ctx, fz_device *device)
{
    probeOf(device)->other = 1;
    fz_throw(ctx, FZ_ERROR_ABORT, "not a scanned page");
}

template<typename... Arguments>
void otherDrawing(fz_context *ctx, fz_device *device, Arguments...)
{
    drawsSomethingElse(ctx, device);
}

template<typename... Arguments>
int otherTile(fz_context *ctx, fz_device *device, Arguments...)
{
    drawsSomethingElse(ctx, device);
    return 0;
}

void probePicture(fz_context *ctx, fz_device *device, fz_image *image, fz_matrix ctm, float alpha,
                  fz_color_params)
{
    PictureProbe *probe = probeOf(device);
    if (probe->picture || alpha < 1)
        drawsSomethingElse(ctx, device);
    probe->picture = fz_keep_image(ctx, image);
    probe->placement = ctm;
}

// Whether `m` draws the picture (the unit square) upright over the whole bitmap.
bool coversBitmap(fz_matrix m, QSize bitmap)
{
    const float skew = 1e-4f * std::max(m.a, m.d);
    return m.a > 0 && m.d > 0 && std::abs(m.b) <= skew && std::abs(m.c) <= skew
           && std::abs(m.e) <= kPictureEdgeSlack && std::abs(m.f) <= kPictureEdgeSlack
           && std::abs(m.e + m.a - float(bitmap.width())) <= kPictureEdgeSlack
           && std::abs(m.f + m.d - float(bitmap.height())) <= kPictureEdgeSlack;
}

// Whether the page's resources hold a picture at all. Pages without one (text, drawings) are not
// run through the probe: that would cost them a second reading of their content.
bool hasPictureResource(fz_context *ctx, fz_page *page)
{
    volatile int found = 0;
    fz_try(ctx)
    {
        pdf_obj *resources = pdf_page_resources(ctx, pdf_page_from_fz_page(ctx, page));
        pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        const int count = pdf_dict_len(ctx, xobjects);
        for (int i = 0; i < count && !found; ++i) {
            pdf_obj *subtype =
                    pdf_dict_get(ctx, pdf_dict_get_val(ctx, xobjects, i), PDF_NAME(Subtype));
            found = pdf_name_eq(ctx, subtype, PDF_NAME(Image));
        }
    }
    fz_catch(ctx)
    {
        found = 0;
    }
    return found != 0;
}

/// The picture decoded (kept; drop it), at the largest power-of-two reduction that is still no
/// smaller than it is drawn; null if it cannot be decoded.
fz_pixmap *decodePicture(fz_context *ctx, fz_image *picture, fz_matrix placement)
{
    fz_pixmap *volatile pixmap = nullptr;
    fz_try(ctx)
    {
        int width = 0;
        int height = 0;
        pixmap = fz_get_pixmap_from_image(ctx, picture, nullptr, &placement, &width, &height);
    }
    fz_catch(ctx)
    {
        pixmap = nullptr;
    }
    return pixmap;
}

} // namespace

fz_image *MuPdfScannedPage::pagePicture(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize bitmap,
                                        fz_matrix *placement, fz_cookie *cookie)
{
    if (!hasPictureResource(ctx, page))
        return nullptr;
    fz_cookie ownCookie{};
    PictureProbe *volatile probe = nullptr;
    fz_image *volatile picture = nullptr;
    fz_try(ctx)
    {
        probe = fz_new_derived_device(ctx, PictureProbe);
        fz_device *device = &probe->super;
        device->fill_path = otherDrawing;
        device->stroke_path = otherDrawing;
        device->clip_path = otherDrawing;
        device->clip_stroke_path = otherDrawing;
        device->fill_text = otherDrawing;
        device->stroke_text = otherDrawing;
        device->clip_text = otherDrawing;
        device->clip_stroke_text = otherDrawing;
        device->fill_shade = otherDrawing;
        device->fill_image = probePicture;
        device->fill_image_mask = otherDrawing;
        device->clip_image_mask = otherDrawing;
        device->pop_clip = otherDrawing;
        device->begin_mask = otherDrawing;
        device->end_mask = otherDrawing;
        device->begin_group = otherDrawing;
        device->end_group = otherDrawing;
        device->begin_tile = otherTile;
        device->end_tile = otherDrawing;
        fz_run_page(ctx, page, device, ctm, cookie ? cookie : &ownCookie);
        fz_close_device(ctx, device);
        if (!probe->other && probe->picture && coversBitmap(probe->placement, bitmap)
            && fz_image_orientation(ctx, probe->picture) <= 1 && !probe->picture->mask
            && !probe->picture->imagemask) {
            picture = probe->picture;
            probe->picture = nullptr;
            *placement = probe->placement;
        }
    }
    fz_always(ctx)
    {
        if (probe)
            fz_drop_image(ctx, probe->picture);
        fz_drop_device(ctx, probe ? &probe->super : nullptr);
    }
    fz_catch(ctx)
    {
        fz_drop_image(ctx, picture);
        picture = nullptr;
    }
    return picture;
}

QImage MuPdfScannedPage::scanBitmap(fz_context *ctx, fz_image *picture, fz_matrix placement,
                                    QSize bitmap, PdfRenderCookie *cookie)
{
    const auto aborted = [cookie] { return cookie && cookie->isAborted(); };
    const enum fz_colorspace_type type =
            picture->colorspace ? fz_colorspace_type(ctx, picture->colorspace) : FZ_COLORSPACE_NONE;
    if (!((type == FZ_COLORSPACE_GRAY && picture->n == 1)
          || (type == FZ_COLORSPACE_RGB && picture->n == 3)))
        return {};
    fz_compressed_buffer *compressed = fz_compressed_image_buffer(ctx, picture);
    if (compressed && compressed->buffer && compressed->params.type == FZ_IMAGE_JPEG) {
        unsigned char *data = nullptr;
        const size_t size = fz_buffer_storage(ctx, compressed->buffer, &data);
        // Nor is it given to MuPDF's decoder: the general path says why the page cannot be drawn.
        if (pdfJpegOverBudget(data, size, QSize(picture->w, picture->h)))
            return {};
        if (!picture->use_decode && !picture->use_colorkey) {
            const int transform = compressed->params.u.jpeg.color_transform;
            QImage scan = pdfDecodeJpegScan(data, size, picture->n,
                                            transform == -1 ? kUnsaidColorTransform : transform,
                                            QSize(picture->w, picture->h), bitmap, aborted);
            if (!scan.isNull() || aborted())
                return scan;
        }
    }

    fz_pixmap *pixmap = decodePicture(ctx, picture, placement);
    if (!pixmap)
        return {};
    QImage scan;
    fz_colorspace *colorspace = fz_pixmap_colorspace(ctx, pixmap);
    const int channels = fz_pixmap_components(ctx, pixmap);
    const enum fz_colorspace_type decodedType =
            colorspace ? fz_colorspace_type(ctx, colorspace) : FZ_COLORSPACE_NONE;
    if (!fz_pixmap_alpha(ctx, pixmap)
        && ((decodedType == FZ_COLORSPACE_GRAY && channels == 1)
            || (decodedType == FZ_COLORSPACE_RGB && channels == 3))) {
        const QSize size(fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap));
        scan = pdfScaleDownByArea(fz_pixmap_samples(ctx, pixmap), size,
                                  fz_pixmap_stride(ctx, pixmap), channels, bitmap, aborted);
    }
    fz_drop_pixmap(ctx, pixmap);
    return scan;
}

} // namespace sorin
