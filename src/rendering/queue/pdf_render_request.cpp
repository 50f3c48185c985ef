// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_render_request.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorin {

namespace {

// A bitmap side that the scaled-down arithmetic lands a hair below a whole number (8191.9999...)
// still counts as that whole number.
constexpr double kRoundingSlack = 1e-6;

} // namespace

QSize pdfBitmapSize(QSizeF pageSize, qreal pixelRatio)
{
    const double width = pageSize.width() * pixelRatio;
    const double height = pageSize.height() * pixelRatio;
    // The checks also reject NaN: every comparison with it is false.
    if (!(pageSize.width() > 0 && pageSize.height() > 0 && pixelRatio > 0))
        return {};
    // Finite sides can still overflow when multiplied. An infinite side would make the scale 0,
    // and infinity times 0 is NaN, which has no valid integer conversion.
    if (!(std::isfinite(width) && std::isfinite(height)))
        return {};

    // The smallest ratio meets every limit at once. The roots are divided one after the other
    // because width * height could overflow.
    const double scale = std::min(
            {1.0, kPdfMaxBitmapSide / width, kPdfMaxBitmapSide / height,
             std::sqrt(double(kPdfMaxBitmapPixels)) / std::sqrt(width) / std::sqrt(height)});
    if (scale >= 1.0) {
        // Within the limits: the exact rule, each side truncated.
        if (width < 1 || height < 1)
            return {};
        return QSize(int(width), int(height));
    }

    qint64 w = std::min<qint64>(qint64(width * scale + kRoundingSlack), kPdfMaxBitmapSide);
    qint64 h = std::min<qint64>(qint64(height * scale + kRoundingSlack), kPdfMaxBitmapSide);
    // Rounding and the slack can leave the product just above the limit. Trimming the longer side
    // disturbs the aspect ratio least.
    while (w * h > kPdfMaxBitmapPixels) {
        if (w >= h)
            --w;
        else
            --h;
    }
    // Scaling a very long, thin page down can take its short side below one pixel.
    if (w < 1 || h < 1)
        return {};
    return QSize(int(w), int(h));
}

QSize pdfDrawnBitmapSize(QSizeF drawnSize, qreal density)
{
    // NaN and infinities stay what they are through the rounding, and pdfBitmapSize rejects them.
    return pdfBitmapSize(QSizeF(std::round(drawnSize.width() * density),
                                std::round(drawnSize.height() * density)),
                         1.0);
}

std::optional<PdfZoomDetail> pdfZoomDetail(QSizeF itemSize, qreal scale, QPointF translation,
                                           qreal density)
{
    const qreal w = itemSize.width();
    const qreal h = itemSize.height();
    if (!(scale >= kPdfMinDetailZoom) || !std::isfinite(scale) || !(w > 0) || !(h > 0)
        || !std::isfinite(w) || !std::isfinite(h) || !(density > 0) || !std::isfinite(density))
        return std::nullopt;
    // The item's rect as the viewport shows it, back in the item's unzoomed coordinates.
    const QRectF visible =
            QRectF(-translation.x() / scale, -translation.y() / scale, w / scale, h / scale)
                    .intersected(QRectF(0, 0, w, h));
    // At scale 2, a 100 wide item moved by -50 shows its part from 25 to 75; moved by -200 it
    // shows nothing.
    if (visible.isEmpty())
        return std::nullopt;
    const QSize whole(int(std::round(w * scale * density)), int(std::round(h * scale * density)));
    // A side rounded to 0 would make kx or ky zero, and itemRect divides by both.
    if (whole.isEmpty())
        return std::nullopt;
    // Taken from the rounded size, not scale * density, so that the item's edges map exactly onto
    // the bitmap's.
    const qreal kx = whole.width() / w;
    const qreal ky = whole.height() / h;
    // Rounded outwards to keep partly visible pixels. QRect's second corner is inclusive, hence
    // the -1: edges at 25.6 and 75.2 give pixels 25 to 75.
    QRect region(QPoint(int(std::floor(visible.left() * kx)), int(std::floor(visible.top() * ky))),
                 QPoint(int(std::ceil(visible.right() * kx)) - 1,
                        int(std::ceil(visible.bottom() * ky)) - 1));
    region &= QRect(QPoint(), whole);
    if (region.width() > kPdfMaxBitmapSide || region.height() > kPdfMaxBitmapSide) {
        const QPoint middle = region.center();
        QRect capped(0, 0, std::min(region.width(), kPdfMaxBitmapSide),
                     std::min(region.height(), kPdfMaxBitmapSide));
        capped.moveCenter(middle);
        region &= capped;
    }
    if (region.isEmpty())
        return std::nullopt;
    // itemRect comes from the whole-pixel region, not from `visible`, so the bitmap is placed
    // without a shift.
    return PdfZoomDetail{
            whole, region,
            QRectF(region.x() / kx, region.y() / ky, region.width() / kx, region.height() / ky)};
}

namespace PdfRenderOrder {

qint64 rank(int page, int focusPage)
{
    const qint64 distance = std::abs(qint64(page) - focusPage);
    // With page 5 in view, pages 5, 6, 4, 7, 3 rank 0, 2, 3, 4, 5.
    return distance * 2 + (page < focusPage ? 1 : 0);
}

std::pair<int, int> prefetchWindow(int focusPage, int pageCount)
{
    if (focusPage <= 0)
        return {1, 0};
    // In 10 pages, focus 1 gives 1 to 4 and focus 9 gives 7 to 10.
    return {int(std::max<qint64>(1, qint64(focusPage) - kPrefetchBehind)),
            int(std::min<qint64>(pageCount, qint64(focusPage) + kPrefetchAhead))};
}

bool isInPrefetchWindow(int page, int focusPage)
{
    // The document's end is not checked here, only the distance from the focus page.
    const auto [first, last] = prefetchWindow(focusPage, std::numeric_limits<int>::max());
    return page >= first && page <= last;
}

bool isOutOfReach(int page, int focusPage)
{
    // At focus 10, page 16 is still served and page 17 is not; without a focus page nothing is out
    // of reach.
    return focusPage > 0 && std::abs(qint64(page) - focusPage) > kKeepDistance;
}

} // namespace PdfRenderOrder

} // namespace sorin
