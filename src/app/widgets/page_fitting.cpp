/*
 * Computes page geometry for a reader window as pure functions without shared state. The page box
 * limits the size a page is fitted to, and the fitted width then determines the strip's step and
 * the side padding.
 */
#include "page_fitting.h"

#include "pdf_state.h"

#include <algorithm>

namespace sorin {

QSizeF getScaledDimension(QSizeF pageSize, QSizeF boxSize)
{
    double width = pageSize.width();
    double height = pageSize.height();
    if (pageSize.width() > boxSize.width()) {
        width = boxSize.width();
        height = boxSize.width() * pageSize.height() / pageSize.width();
    }
    // A 600 x 900 page in a 300 x 400 box is 300 x 450 by now, still too tall, and ends at about
    // 267 x 400.
    if (height > boxSize.height()) {
        height = boxSize.height();
        width = boxSize.height() * pageSize.width() / pageSize.height();
    }
    return {width, height};
}

QSizeF pageBox(double windowWidth, double windowHeight)
{
    return {windowWidth, windowHeight - kPageBoxHeightReserve};
}

double itemSize(double windowWidth, double scaledPageWidth)
{
    if (scaledPageWidth == PdfState::unmeasuredWidth)
        return windowWidth;
    return std::min(windowWidth, scaledPageWidth);
}

double pagePadding(double windowWidth, double fittedWidth)
{
    // A page wider than the window would give a negative inset, so 0 is the floor.
    return std::max(0.0, (windowWidth - fittedWidth) / 2);
}

} // namespace sorin
