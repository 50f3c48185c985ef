// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/navigation_colors.h"

namespace sorin {

QColor cancelTextColor(bool platformIsDark)
{
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb ignores; the
    // light platform's colour needs its D8.
    return QColor::fromRgba(platformIsDark ? NavigationColors::cancelOnDarkPlatform
                                           : NavigationColors::cancelOnLightPlatform);
}

} // namespace sorin
