#include "light.h"

namespace sorin {

AppTheme getLightTheme()
{
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    const QColor slate = QColor::fromRgba(0xFF2D4356);
    const QColor slateLight = QColor::fromRgba(0xFF435B66);
    const QColor rose = QColor::fromRgba(0xFFA76F6F);

    AppTheme theme;
    theme.materialDark = false;
    theme.material3 = true;
    theme.colorScheme = ColorScheme{
        .dark = false,
        .primary = slate,
        .onPrimary = white,
        .secondary = slateLight,
        .onSecondary = white,
        .error = rose,
        .onError = slate,
        .background = slate,
        .onBackground = white,
        .surface = slate,
        .onSurface = white,
    };
    theme.primaryColor = rose;
    theme.appBarBackground = slate;
    theme.appBarForeground = white;
    theme.appBarTitle = appBarTitleStyle();
    theme.cardColor = slate;
    theme.elevatedButton = ElevatedButtonStyle{
        .background = slate,
        .pressedBackground = slateLight,
        .foreground = white,
        .shadow = QColor::fromRgba(baseThemeShadow),
    };
    theme.textButton = TextButtonStyle{.background = slateLight, .foreground = white};
    theme.textStyles = TextStyles{
        .titleLarge = {.color = white, .pixelSize = 64},
        .titleMedium = {.color = white, .weight = 400, .families = fontFamilyF()},
        .bodyLarge = {.color = white, .pixelSize = 21, .families = fontFamilyF()},
        .bodyMedium = {.color = white, .lineHeight = 1.8, .families = fontFamilyF()},
        .labelLarge = {.families = fontFamilyF()},
    };
    theme.inputDecoration = InputDecorationStyle{
        .labelStyle = inputLabelStyle(),
        .fillColor = white,
        .filled = false,
    };
    return theme;
}

} // namespace sorin
