// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "bitmaps/pdf_bitmap_limits.h"
#include "sorin_app_export.h"

#include <QHashFunctions>
#include <QImage>
#include <QMetaType>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

#include <utility>

namespace sorin {

/// One bitmap of one page: what a view asks the render queue for, and the key of the page cache.
struct PdfRenderRequest
{
    int pageNumber = 0; ///< 1-based
    QSize pixelSize;
    bool antialias = true;
    /// The pixel format the bitmap is delivered in, converted on the render thread (the one the
    /// view's scene graph draws without converting); Format_Invalid: as the engine renders it
    /// (greyscale for greyscale scans, else RGBA).
    QImage::Format format = QImage::Format_Invalid;
    /// The part of the page rendered, in pixels of the whole `pixelSize` bitmap; the bitmap is
    /// this part alone. Null: the whole page. A zoomed page's part in view is rendered so, sharp
    /// at the zoomed size without a bitmap of the whole enlarged page.
    QRect region;

    friend bool operator==(const PdfRenderRequest &, const PdfRenderRequest &) = default;
};

inline size_t qHash(const PdfRenderRequest &request, size_t seed = 0)
{
    return qHashMulti(seed, request.pageNumber, request.pixelSize.width(),
                      request.pixelSize.height(), request.antialias, int(request.format),
                      request.region.x(), request.region.y(), request.region.width(),
                      request.region.height());
}

// kPdfMaxBitmapSide and kPdfMaxBitmapPixels: see bitmaps/pdf_bitmap_limits.h.

/// The bitmap a page of `pageSize` points is rendered into at `pixelRatio` pixels per point:
/// trunc(width x ratio) by trunc(height x ratio). A bitmap larger than kPdfMaxBitmapSide on a side
/// or kPdfMaxBitmapPixels in all is scaled down to fit, keeping its aspect ratio. An empty size
/// means there is nothing to render: a page size or ratio that is zero, negative, infinite or NaN,
/// or a bitmap less than one pixel wide or high.
SORIN_APP_EXPORT QSize pdfBitmapSize(QSizeF pageSize, qreal pixelRatio);

/// The bitmap for a page drawn at `drawnSize` logical pixels, unzoomed, in a window of `density`
/// device pixels per logical pixel: the drawn size in device pixels, each side rounded to the
/// nearest whole pixel, so that the scene graph copies the bitmap onto the screen instead of
/// scaling it on every frame. Capped, and empty for unusable sizes, as pdfBitmapSize.
SORIN_APP_EXPORT QSize pdfDrawnBitmapSize(QSizeF drawnSize, qreal density);

/// What a zoomed page shows of itself, sharp: the part of it in view rendered at the zoomed size.
struct PdfZoomDetail
{
    QSize pixelSize; ///< the whole page at the zoomed size, in device pixels
    QRect region; ///< the part in view, in those pixels: the bitmap that is rendered
    QRectF itemRect; ///< where that part lies on the page item, unzoomed
};

/// A zoom below this is drawn from the unzoomed bitmap, scaled: the difference would not show.
inline constexpr qreal kPdfMinDetailZoom = 1.05;

/// The sharp part of a page item of `itemSize` logical pixels, zoomed by `scale` and moved by
/// `translation` (the strip's zoom transform, applied in the item's own coordinates, which its
/// viewport clips to the item's rect), in a window of `density` device pixels per logical pixel:
/// the part in view at item size x scale x density. Nothing when the page is not zoomed (below
/// kPdfMinDetailZoom), the sizes are unusable or nothing of the page is in view. The part is at
/// most kPdfMaxBitmapSide on a side, around the middle of the view if the view is larger.
SORIN_APP_EXPORT std::optional<PdfZoomDetail> pdfZoomDetail(QSizeF itemSize, qreal scale,
                                                            QPointF translation, qreal density);

/// The order in which the render queue serves pages around the page in view.
namespace PdfRenderOrder {

/// Pages after the one in view rendered ahead, so that turning forwards shows no placeholder.
inline constexpr int kPrefetchAhead = 3;
/// Pages before the one in view rendered ahead, for turning back (a spread steps back by two).
inline constexpr int kPrefetchBehind = 2;
/// The pages rendered ahead around `focusPage` in a document of `pageCount` pages: first and last,
/// kPrefetchBehind before it to kPrefetchAhead after it, within the document (first > last: none).
SORIN_APP_EXPORT std::pair<int, int> prefetchWindow(int focusPage, int pageCount);
/// Whether `page` is rendered ahead while the reader is at `focusPage`.
SORIN_APP_EXPORT bool isInPrefetchWindow(int page, int focusPage);
/// Work for pages further than this from the page in view is stopped until the reader comes back:
/// they have scrolled out of reach of any view and of the prefetch window.
inline constexpr int kKeepDistance = 6;

/// Sort key of work for `page` when `focusPage` is in view (0: no page in view yet, so pages come
/// in reading order): nearer pages first, and of two pages equally far, the one ahead in reading
/// direction (the higher number) first.
SORIN_APP_EXPORT qint64 rank(int page, int focusPage);

/// Whether work for `page` is stopped because the reader is at `focusPage`.
SORIN_APP_EXPORT bool isOutOfReach(int page, int focusPage);

} // namespace PdfRenderOrder

} // namespace sorin

Q_DECLARE_METATYPE(sorin::PdfRenderRequest)
