// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/layout/page_fitting.h"

#include "providers/pdf_state.h"

#include <algorithm>

namespace sorin {

QSizeF getScaledDimension(QSizeF pageSize, QSizeF boxSize)
{
    double width = pageSize.width();
    double height = pageSize.height();
    if (pageSize.width() > boxSize.width()) {
        // An 800 x 1000 page in a 400 x 300 box becomes 400 x 500 here, and the height step below
        // then makes it 240 x 300.
        width = boxSize.width();
        height = boxSize.width() * pageSize.height() / pageSize.width();
    }
    // This tests the height left by the width step, so a page that was already narrowed can shrink
    // once more.
    if (height > boxSize.height()) {
        height = boxSize.height();
        width = boxSize.height() * pageSize.width() / pageSize.height();
    }
    return {width, height};
}

QSizeF pageBox(double windowWidth, double windowHeight, double stripHeight)
{
    return {windowWidth, std::min(windowHeight - kPageBoxHeightReserve, stripHeight)};
}

double itemSize(double windowWidth, double scaledPageWidth)
{
    // Without this case the minimum below would return the marker -1 as a width.
    if (scaledPageWidth == PdfState::unmeasuredWidth)
        return windowWidth;
    return std::min(windowWidth, scaledPageWidth);
}

double pagePadding(double windowWidth, double fittedWidth)
{
    // The order of the arguments matters: std::max returns its first one when the comparison with
    // a NaN is false, which gives 0.
    return std::max(0.0, (windowWidth - fittedWidth) / 2);
}

QRectF pageRectInItem(QSizeF fittedSize, double itemExtent, double itemHeight, bool spread)
{
    const double slotWidth = spread ? itemExtent - kSpreadPageGap : itemExtent;
    const QSizeF shown = getScaledDimension(fittedSize, QSizeF(slotWidth, itemHeight));
    // In a spread the page is pushed to the right so that the gap stays at its left: an extent of
    // 416 and a page 300 wide give x = 116, while a single strip of that extent gives 58.
    const double x = spread ? itemExtent - shown.width() : pagePadding(itemExtent, shown.width());
    return {QPointF(x, (itemHeight - shown.height()) / 2), shown};
}

} // namespace sorin
