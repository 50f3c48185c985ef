#include "dark.h"

namespace sorin {

AppTheme getDarkTheme()
{
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    const QColor charcoal = QColor::fromRgba(0xFF212529);
    const QColor charcoalLight = QColor::fromRgba(0xFF32383E);
    const QColor rose = QColor::fromRgba(0xFFA76F6F);
    const QColor transparent = QColor::fromRgba(0x00000000);

    AppTheme theme;
    // Material's dark base stays for everything the theme does not replace (page background and
    // the like), while the colour scheme declares light brightness to whoever asks.
    theme.materialDark = true;
    theme.material3 = true;
    theme.colorScheme = ColorScheme{
        .dark = false,
        .primary = charcoal,
        .onPrimary = white,
        .secondary = charcoalLight,
        .onSecondary = white,
        .error = rose,
        .onError = charcoal,
        .background = charcoal,
        .onBackground = white,
        .surface = charcoal,
        .onSurface = white,
    };
    theme.primaryColor = rose;
    theme.appBarBackground = charcoal;
    theme.appBarForeground = white;
    theme.appBarTitle = appBarTitleStyle();
    theme.cardColor = charcoal;
    theme.elevatedButton = ElevatedButtonStyle{
        .background = charcoal,
        .pressedBackground = charcoalLight,
        .foreground = white,
        .shadow = transparent,
    };
    theme.textButton = TextButtonStyle{.background = charcoalLight, .foreground = white};
    theme.textStyles = TextStyles{
        .titleLarge = {.color = white, .pixelSize = 64},
        .titleMedium = {.color = white, .weight = 400, .families = fontFamilyF()},
        .bodyLarge = {.color = white, .families = fontFamilyF()},
        .bodyMedium = {.color = white, .lineHeight = 1.8, .families = fontFamilyF()},
        .labelLarge = {.color = white, .families = fontFamilyF()},
    };
    theme.inputDecoration = InputDecorationStyle{
        .labelStyle = inputLabelStyle(),
        .fillColor = white,
        .filled = false,
    };
    return theme;
}

} // namespace sorin
