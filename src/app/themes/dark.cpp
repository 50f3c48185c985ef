// SPDX-License-Identifier: AGPL-3.0-or-later
#include "themes/dark.h"

namespace sorin {

AppTheme getDarkTheme()
{
    // Material's dark base stays for everything the theme does not replace (page background and
    // the like), while the colour scheme declares light brightness to whoever asks.
    return buildTheme(ThemeVariant{
            .materialDark = true,
            .main = QColor::fromRgba(0xFF212529),
            .mainPressed = QColor::fromRgba(0xFF32383E),
            .elevatedButtonShadow = QColor::fromRgba(0x00000000),
            .bodyLargeSize = std::nullopt,
            .labelLargeColor = QColor::fromRgba(0xFFFFFFFF),
    });
}

} // namespace sorin
