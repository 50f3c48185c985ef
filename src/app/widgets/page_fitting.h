#pragma once

#include <QSizeF>

namespace sorin {

/// Height taken from the window for the page box: the page box is W x (H - 50).
inline constexpr double kPageBoxHeightReserve = 50.0;

/// Fits `pageSize` into `boxSize`, keeping its aspect ratio; never enlarges. First to the box width
/// if strictly wider, then to the box height if (still) strictly taller, each time from the page's
/// own size, multiplying before dividing. A comparison with a NaN is false and skips its step.
QSizeF getScaledDimension(QSizeF pageSize, QSizeF boxSize);

/// The box pages are fitted into for a window of `windowWidth` x `windowHeight`.
QSizeF pageBox(double windowWidth, double windowHeight);

/// The single-page strip's snapping unit: the window width until a page has been measured
/// (`scaledPageWidth` is exactly -1), otherwise the smaller of the two.
double itemSize(double windowWidth, double scaledPageWidth);

/// Space left and right of a page of `fittedWidth` centred in the window; never negative (0 also
/// when it is not a number).
double pagePadding(double windowWidth, double fittedWidth);

} // namespace sorin
