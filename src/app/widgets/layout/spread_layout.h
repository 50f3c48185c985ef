// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "widgets/layout/page_fitting.h"

#include <QSizeF>

namespace sorin {

/// Pages narrower than this (in points) are drawn 1.5 times larger in spreads.
inline constexpr double kSmallPageWidth = 400.0;
inline constexpr double kSmallPageEnlargement = 1.5;

/// How one page of the two-page spread strip is laid out in a window.
struct SpreadPageLayout
{
    QSizeF enlarged; ///< the page size, 1.5 times larger for small pages
    QSizeF fitted; ///< the enlarged size fitted into the page box
    double padding; ///< the list's padding that centres a spread of two such pages
    double renderRatio; ///< bitmap pixels per point: enlarged height / enlarged width
};

/// `pageSize` times 1.5 when its width is strictly below 400 (a NaN width is not enlarged).
SORIN_APP_EXPORT QSizeF enlargeSmallPage(QSizeF pageSize);

/// max((W - 2 fw) / 2 - 16, 0): the inset from both window edges that leaves exactly two items
/// (0 also when it is not a number).
SORIN_APP_EXPORT double spreadPadding(double windowWidth, double fittedWidth);

/// The spread strip's snapping unit: one page and its gap, the window width standing in for the
/// page while none has been measured (`scaledPageWidth` exactly -1).
SORIN_APP_EXPORT double spreadItemExtent(double windowWidth, double scaledPageWidth);

/// A page of `pageSize` points enlarged if small, fitted into its half of `pageBox` (whose width
/// is the window's) less the gap, and the padding of a spread of such pages.
SORIN_APP_EXPORT SpreadPageLayout spreadPageLayout(QSizeF pageSize, QSizeF pageBox);

} // namespace sorin
