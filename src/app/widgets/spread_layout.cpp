// SPDX-License-Identifier: AGPL-3.0-or-later
#include "spread_layout.h"

#include <algorithm>

namespace sorin {

// Computes the sizes of the two-page spread: spreadPageLayout() enlarges a narrow page, fits it
// into the page box and derives the side padding from the fitted width.
QSizeF enlargeSmallPage(QSizeF pageSize)
{
    if (pageSize.width() < kSmallPageWidth)
        return pageSize * kSmallPageEnlargement;
    return pageSize;
}

double spreadPadding(double windowWidth, double fittedWidth)
{
    // Two 400 px pages in a 1000 px window leave 100 px a side, less the gap; pages too wide give
    // 0.
    return std::max(0.0, (windowWidth - 2 * fittedWidth) / 2 - kSpreadPageGap);
}

double spreadItemExtent(double windowWidth, double scaledPageWidth)
{
    return itemSize(windowWidth, scaledPageWidth) + kSpreadPageGap;
}

SpreadPageLayout spreadPageLayout(QSizeF pageSize, QSizeF pageBox)
{
    const QSizeF enlarged = enlargeSmallPage(pageSize);
    const QSizeF fitted = getScaledDimension(enlarged, pageBox);
    return {enlarged, fitted, spreadPadding(pageBox.width(), fitted.width()),
            enlarged.height() / enlarged.width()};
}

} // namespace sorin
