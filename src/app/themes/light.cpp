// SPDX-License-Identifier: AGPL-3.0-or-later
#include "themes/light.h"

namespace sorin {

// Fills in buildTheme's variant for the light theme: body-large text is 21 pixels, and label-large
// sets no colour, so it takes the scheme's on-surface white.
AppTheme getLightTheme()
{
    return buildTheme(ThemeVariant{
            .materialDark = false,
            .main = QColor::fromRgba(0xFF2D4356),
            .mainPressed = QColor::fromRgba(0xFF435B66),
            .elevatedButtonShadow = QColor::fromRgba(baseThemeShadow),
            .bodyLargeSize = 21,
            .labelLargeColor = std::nullopt,
    });
}

} // namespace sorin
