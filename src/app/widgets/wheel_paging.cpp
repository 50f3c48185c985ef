/*
 * Turns a wheel event over the reader into a list offset two items away, or into nothing. The
 * direction is settled first, then the ends of the book, then the pointer's place; only an event
 * that passes all of these is given a target.
 */
#include "wheel_paging.h"

#include "page_fitting.h"

#include <limits>

namespace sorin {

bool shouldJump(double x, double y, double left, double top, double right, double bottom,
                double halfWidth, double halfHeight)
{
    return (x < halfWidth && x < left) || (x > halfWidth && x > right)
        || (y < halfHeight && y < top) || (y > halfHeight && y > bottom);
}

WheelDirection wheelDirection(double deltaY)
{
    return deltaY < 0 ? WheelDirection::Back : WheelDirection::Forward;
}

std::optional<double> wheelPagingTarget(const WheelPagingInput &input)
{
    const qint64 p = input.currentPage;
    const qint64 t = input.totalPages;
    const double s = input.scaledPageWidth;

    const WheelDirection direction = wheelDirection(input.dy);
    if (direction == WheelDirection::Back && p == 1)
        return std::nullopt;
    // The test against the largest qint64 comes first because p + 1 would overflow there.
    if (direction == WheelDirection::Forward && p != std::numeric_limits<qint64>::max() && p + 1 == t)
        return std::nullopt;

    const double halfWidth = input.windowWidth / 2;
    const double halfHeight = input.windowHeight / 2;
    // With W = 1000 and s = 400 the side limits are 108 and 908.
    if (!shouldJump(input.x, input.y, halfWidth - s + kWheelSideLimitShift, kWheelTopBand,
                    halfWidth + s + kWheelSideLimitShift,
                    input.windowHeight - kWheelBottomBandFromWindowBottom, halfWidth, halfHeight))
        return std::nullopt;

    const double itemWidth = itemSize(input.windowWidth, s);
    // Page p has index p - 1, so on page 5 (index 4) back gives 2 and forward gives 6.
    const double steps = direction == WheelDirection::Back ? double(p) - 3 : double(p) + 1;
    return (itemWidth + kWheelItemGap) * steps;
}

} // namespace sorin
