// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QColor>

namespace sorin {

/// The navigation bar's fixed colours, the same in both themes.
namespace NavigationColors {
/// The page indicator's text, and the go-to-page field's cursor and underline: white at alpha BE.
inline constexpr QRgb indicator = 0xBEFFFFFF;
/// The go-to-page dialog's Cancel text while the platform's appearance is dark ...
inline constexpr QRgb cancelOnDarkPlatform = 0xFFD2B0B0;
/// ... and while it is light (the platform's setting decides, not the theme shown).
inline constexpr QRgb cancelOnLightPlatform = 0xD8F9F0F0;
/// The invalid-page dialog's title and its Ok button.
inline constexpr QRgb invalidPageText = 0xFFFFFFFF;
} // namespace NavigationColors

/// The Cancel text colour of the go-to-page dialog for the platform's appearance.
SORIN_APP_EXPORT QColor cancelTextColor(bool platformIsDark);

} // namespace sorin
