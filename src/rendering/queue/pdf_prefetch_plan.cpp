// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_prefetch_plan.h"

#include <cmath>

namespace sorin {

namespace {

// How close a view's pixel ratio must be to page height / page width to count as following the
// page's shape (the strips compute it from sizes scaled by the same factor, which can differ in
// the last bit).
constexpr double kShapeTolerance = 1e-9;

} // namespace

PdfPrefetchPlan::Profile PdfPrefetchPlan::ratioProfile(QSizeF pageSize, qreal pixelRatio,
                                                       bool antialias, qreal density,
                                                       QImage::Format format)
{
    const double shape = pageSize.height() / pageSize.width();
    return {.followsPageShape = std::abs(pixelRatio - shape) <= kShapeTolerance * shape,
            .pixelRatio = pixelRatio,
            .pageSize = pageSize,
            .density = density,
            .antialias = antialias,
            .format = format};
}

PdfPrefetchPlan::Profile PdfPrefetchPlan::drawnProfile(QSizeF pageSize, QSizeF drawnSize,
                                                       bool antialias, qreal density,
                                                       QImage::Format format)
{
    return {.followsDrawnSize = true,
            .pageSize = pageSize,
            .drawnSize = drawnSize,
            .density = density,
            .antialias = antialias,
            .format = format};
}

bool PdfPrefetchPlan::follow(int pageNumber, int focusPage, const Profile &profile)
{
    if (m_profile && (pageNumber != focusPage || *m_profile == profile))
        return false;
    m_profile = profile;
    return true;
}

PdfPrefetchPlan::Pages
PdfPrefetchPlan::plan(int focusPage, int pageCount,
                      const std::function<std::optional<QSizeF>(int)> &sizeOf, int skipPage) const
{
    Pages pages;
    if (!m_profile)
        return pages;
    const Profile &profile = *m_profile;
    const auto [first, last] = PdfRenderOrder::prefetchWindow(focusPage, pageCount);
    for (qint64 page = first; page <= last; ++page) {
        if (page == skipPage)
            continue;
        const auto size = sizeOf(int(page));
        if (!size) {
            pages.unsized.append(int(page));
            continue;
        }
        QSize pixels;
        if (profile.followsDrawnSize) {
            // A page of the view's page's size is drawn at the same size (exactly: scaling could
            // miss it by a pixel); another in proportion to its size.
            const QSizeF drawn =
                    *size == profile.pageSize
                            ? profile.drawnSize
                            : *size * (profile.drawnSize.width() / profile.pageSize.width());
            pixels = pdfDrawnBitmapSize(drawn, profile.density);
        } else {
            const qreal ratio =
                    profile.followsPageShape ? size->height() / size->width() : profile.pixelRatio;
            pixels = pdfBitmapSize(*size, ratio * profile.density);
        }
        if (!pixels.isEmpty())
            pages.requests.append({int(page), pixels, profile.antialias, profile.format});
    }
    return pages;
}

} // namespace sorin
