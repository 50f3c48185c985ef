// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QString>

#include <optional>

namespace sorin {

/// The navigation bar's side buttons show their labels only in windows wider than this.
inline constexpr double kSideLabelMinWidth = 340.0;
/// The page indicator starts with the word "Page" only in windows wider than this.
inline constexpr double kPageWordMinWidth = 400.0;

SORIN_APP_EXPORT bool showsSideLabels(double windowWidth);
SORIN_APP_EXPORT bool showsPageWord(double windowWidth);

/// The page indicator, e.g. "Page 3 - 4 / 10": `pageWord` (the localized word, left out in narrow
/// windows), then " current - min(current + 1, total) / total".
SORIN_APP_EXPORT QString pageIndicatorText(const QString &pageWord, double windowWidth,
                                           qint64 current, qint64 total);
/// The pages as the indicator names them, with `pageWord` whatever the window's width: what a
/// screen reader says for the pages and for the indicator.
SORIN_APP_EXPORT QString pagesName(const QString &pageWord, qint64 current, qint64 total);

/// `text` without everything but the digits 0 to 9, as the go-to-page field accepts it.
SORIN_APP_EXPORT QString filterPageDigits(const QString &text);

/// The page that the go-to-page field's `text` asks for, if it is one of 1 .. total: decimal digits
/// only, leading zeros allowed. Empty text, 0, a number above total and a number beyond the 64-bit
/// range give none.
SORIN_APP_EXPORT std::optional<qint64> parsePageNumber(const QString &text, qint64 total);

/// The list offset that shows page `n` (1-based) when one page step is `unit` wide.
SORIN_APP_EXPORT double pageJumpOffset(double unit, qint64 n);

/// The list offset of the last of `total` pages; 0 while there are no pages.
SORIN_APP_EXPORT double lastPageOffset(double unit, qint64 total);

} // namespace sorin
