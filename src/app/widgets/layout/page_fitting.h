// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QRectF>
#include <QSizeF>

namespace sorin {

/// Height taken from the window for the page box: the page box is W x min(H - 50, strip height).
inline constexpr double kPageBoxHeightReserve = 50.0;
/// The gap at the left of every page of a spread, which is part of its list item.
inline constexpr double kSpreadPageGap = 16.0;

/// Fits `pageSize` into `boxSize`, keeping its aspect ratio; never enlarges. First to the box width
/// if strictly wider, then to the box height if (still) strictly taller, each time from the page's
/// own size, multiplying before dividing. A comparison with a NaN is false and skips its step.
/// (The project's name; QSizeF::scaled(box, Qt::KeepAspectRatio) is near, but also enlarges.)
SORIN_APP_EXPORT QSizeF getScaledDimension(QSizeF pageSize, QSizeF boxSize);

/// The box pages are fitted into for a window of `windowWidth` x `windowHeight` whose strip (the
/// space between the reader's bars) is `stripHeight` high: never taller than the strip, so that no
/// edge of a page lies where it can never be seen.
SORIN_APP_EXPORT QSizeF pageBox(double windowWidth, double windowHeight, double stripHeight);

/// The single-page strip's snapping unit: the window width until a page has been measured
/// (`scaledPageWidth` is exactly -1), otherwise the smaller of the two.
SORIN_APP_EXPORT double itemSize(double windowWidth, double scaledPageWidth);

/// Space left and right of a page of `fittedWidth` centred in the window; never negative (0 also
/// when it is not a number).
SORIN_APP_EXPORT double pagePadding(double windowWidth, double fittedWidth);

/// Where a page of `fittedSize` is drawn in its list item, `itemExtent` x `itemHeight`: in its slot
/// (the whole item, or in a spread the item less its gap at the left) at its fitted size when that
/// fits, else shrunk to fit keeping its aspect ratio; centred in the item (single strip) or at the
/// item's right-hand end (spread), and centred vertically.
SORIN_APP_EXPORT QRectF pageRectInItem(QSizeF fittedSize, double itemExtent, double itemHeight,
                                       bool spread);

} // namespace sorin
