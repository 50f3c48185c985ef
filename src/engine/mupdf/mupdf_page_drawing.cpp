// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_page_drawing.h"

#include "bitmaps/pdf_bitmap_memory.h"
#include "mupdf/mupdf_scanned_page.h"
#include "mupdf/pdf_render_cookie.h"

#include <new>

namespace sorin {

namespace {

// The antialiasing level MuPDF uses by default (8 bits: 256 levels of coverage).
constexpr int kAntialiasBits = 8;

} // namespace

namespace MuPdfPageDrawing {

// The shift to the origin applies first, in page units, and the scale after it. A box from (10,
// 20) to (110, 220) on a 200 x 400 bitmap gives a scale of 2 each way, so (10, 20) lands on (0, 0)
// and (110, 220) on (200, 400). On failure `ctm` keeps what the caller put in it.
LoadedPage loadStretchedPage(fz_context *ctx, pdf_document *doc, int pageIndex, QSize pixelSize,
                             fz_matrix *ctm, MuPdfMessage &why)
{
    fz_page *volatile page = nullptr;
    volatile int loaded = 0;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &doc->super, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float width = bounds.x1 - bounds.x0;
        const float height = bounds.y1 - bounds.y0;
        // Written as a negation so that a NaN size is refused too, before it is divided by.
        if (!(width > 0 && height > 0))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page has no usable size");
        *ctm = fz_pre_translate(
                fz_scale(float(pixelSize.width()) / width, float(pixelSize.height()) / height),
                -bounds.x0, -bounds.y0);
        loaded = 1;
    }
    fz_catch(ctx)
    {
        copyMuPdfMessage(why, fz_caught_message(ctx));
    }
    // The page may have loaded and its size been refused: it is dropped here, so null is the one
    // sign of failure.
    if (!loaded) {
        fz_drop_page(ctx, page);
        page = nullptr;
    }
    return LoadedPage(page, PageDrop{ctx});
}

QImage drawScannedPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize pixelSize,
                       PdfRenderCookie *cookie, fz_cookie *fzCookie, bool *outOfMemory)
{
    fz_matrix placement = fz_identity;
    fz_image *picture =
            MuPdfScannedPage::pagePicture(ctx, page, ctm, pixelSize, &placement, fzCookie);
    if (!picture)
        return {};
    QImage scan;
    // Stands outside any fz_try block, since C++ exceptions and longjmp must not cross. The
    // exception ends here, so the picture is dropped below either way. `outOfMemory` is only ever
    // set, so the caller clears it first.
    try {
        scan = MuPdfScannedPage::scanBitmap(ctx, picture, placement, pixelSize, cookie);
    } catch (const std::bad_alloc &) {
        // The decoder's and scaler's buffers grow with the picture; a render thread must not
        // end the program when they cannot be had.
        *outOfMemory = true;
    }
    fz_drop_image(ctx, picture);
    return scan;
}

QImage allocateBitmap(QSize pixelSize)
{
    try {
        return PdfBitmapMemory::allocate(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

bool runPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QImage &image, bool antialias,
             PdfRenderCookie *cookie, fz_cookie *fzCookie, MuPdfMessage &why)
{
    // bits() may detach the image and allocate, so it is called before the fz_try block.
    unsigned char *samples = image.bits();
    const int stride = int(image.bytesPerLine());
    const int width = image.width();
    const int height = image.height();
    fz_pixmap *volatile pixmap = nullptr;
    fz_device *volatile device = nullptr;
    volatile int done = 0;

    // The level stays in the context, so each run sets it anew.
    fz_set_aa_level(ctx, antialias ? kAntialiasBits : 0);
    fz_try(ctx)
    {
        // Thrown, not returned: a return would leave MuPDF's exception stack unbalanced.
        if (cookie && cookie->isAborted())
            fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
        // The pixmap borrows the samples, four bytes a pixel with alpha; dropping it leaves the
        // image's memory alone.
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 1, stride,
                                         samples);
        // Alpha becomes 255 too: opaque white.
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, ctm, fzCookie);
        // Closing finishes the drawing, so `done` is set only after it.
        fz_close_device(ctx, device);
        done = 1;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx)
    {
        copyMuPdfMessage(why, fz_caught_message(ctx));
    }
    return done != 0;
}

} // namespace MuPdfPageDrawing

} // namespace sorin
