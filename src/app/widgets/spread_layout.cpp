#include "spread_layout.h"

#include "page_fitting.h"

#include <algorithm>

namespace sorin {

QSizeF enlargeSmallPage(QSizeF pageSize)
{
    if (pageSize.width() < kSmallPageWidth)
        return pageSize * kSmallPageEnlargement;
    return pageSize;
}

double spreadPadding(double windowWidth, double fittedWidth)
{
    return std::max(0.0, (windowWidth - 2 * fittedWidth) / 2 - kSpreadPageGap);
}

double spreadItemExtent(double windowWidth, double scaledPageWidth)
{
    return itemSize(windowWidth, scaledPageWidth) + kSpreadPageGap;
}

SpreadPageLayout spreadPageLayout(QSizeF pageSize, double windowWidth, double windowHeight)
{
    const QSizeF enlarged = enlargeSmallPage(pageSize);
    const QSizeF fitted = getScaledDimension(enlarged, pageBox(windowWidth, windowHeight));
    return {enlarged, fitted, spreadPadding(windowWidth, fitted.width()),
            enlarged.height() / enlarged.width()};
}

} // namespace sorin
