#pragma once

#include <QtGlobal>

#include <optional>

namespace sorin {

/// The wheel turns the spread while the pointer is higher than this in the body...
inline constexpr double kWheelTopBand = 100.0;
/// ...or lower than the window height minus this.
inline constexpr double kWheelBottomBandFromWindowBottom = 200.0;
/// The side limits lie this far right of the spread's centre line W/2 +- s.
inline constexpr double kWheelSideLimitShift = 8.0;
/// Gap at the left of every list item of the spread strip.
inline constexpr double kWheelItemGap = 16.0;

/// Whether the pointer at (x, y) is outside the pages: left of both the window's middle and
/// `left`, right of both the middle and `right`, above both the middle and `top`, or below both the
/// middle and `bottom`. All comparisons are strict; a coordinate that is not a number makes its
/// clauses false.
bool shouldJump(double x, double y, double left, double top, double right, double bottom,
                double halfWidth, double halfHeight);

enum class WheelDirection { Back, Forward };

/// Back when the vertical delta is negative (scrolling up); forward otherwise, including 0 and NaN.
WheelDirection wheelDirection(double deltaY);

/// One wheel event over the reader's body and what the handler reads when it arrives.
struct WheelPagingInput
{
    double x = 0;               ///< pointer, from the body's (= window's) left edge
    double y = 0;               ///< pointer, from the top of the body
    double dy = 0;              ///< vertical scroll delta; negative scrolls up (back)
    double windowWidth = 0;     ///< W
    double windowHeight = 0;    ///< H, the whole window's height
    qint64 currentPage = 1;     ///< p, the right-hand page of the spread
    qint64 totalPages = 1;      ///< t
    double scaledPageWidth = -1; ///< s, -1 while no page has been measured
};

/// The list offset a wheel event turns the spread to, or none when it is ignored: back on page 1,
/// forward on the last spread (p + 1 = t), or with the pointer over the pages (shouldJump with the
/// limits W/2 - s + 8, 100, W/2 + s + 8, H - 200). The target moves two items,
/// (item width + 16) x (p - 3) back or x (p + 1) forward, where the item width is W while s is -1
/// and min(W, s) otherwise; it is not clamped to the list.
std::optional<double> wheelPagingTarget(const WheelPagingInput &input);

} // namespace sorin
