// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/layout/spread_layout.h"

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

SpreadPageLayout spreadPageLayout(QSizeF pageSize, QSizeF pageBox)
{
    const QSizeF enlarged = enlargeSmallPage(pageSize);
    // Two pages and their gaps always fit the window: a page is fitted into half of it, less its
    // gap, so that the left-hand page is never cut off by the window's edge (a landscape page, or
    // portrait pages in a narrow window, are made smaller instead).
    const QSizeF halfBox(std::max(0.0, pageBox.width() / 2 - kSpreadPageGap), pageBox.height());
    const QSizeF fitted = getScaledDimension(enlarged, halfBox);
    return {enlarged, fitted, spreadPadding(pageBox.width(), fitted.width()),
            enlarged.height() / enlarged.width()};
}

} // namespace sorin
