// SPDX-License-Identifier: AGPL-3.0-or-later
#include "themes/app_theme.h"

using namespace Qt::StringLiterals;

namespace sorin {

// Builds the program's themes from a small variant and blends two of them for a cross-fade.
// buildTheme fills an AppTheme with what both themes share plus the variant's colours and sizes;
// its text styles may leave gaps, which TextStyle::font fills with the defaults its caller passes.
// blendThemes mixes two finished themes colour by colour through blendColors and takes the rest
// from the destination. The functions keep no state between calls.
QStringList fontFamilyF()
{
    return {
            u"Sukhumvit Set"_s,
            u"Noto Thai"_s,
            u"Droid Sans Thai"_s,
            u"Google product sans"_s,
            u"Roboto"_s,
            // "Noto Thai" names no installed family: Noto's Thai family is called "Noto Sans Thai".
            // It and Noto's Japanese family come last so that Thai and Japanese texts get real glyphs
            // where none of the families above exists, as on most Linux desktops.
            u"Noto Sans Thai"_s,
            u"Noto Sans CJK JP"_s,
    };
}

// A QFont has no place for the style's colour or line height, so callers read those separately.
// With defaults 16 and 400, a style that sets 21 pixels and no weight gives 21 pixels at weight
// 400.
QFont TextStyle::font(int defaultSize, int defaultWeight) const
{
    QFont font;
    // An empty list leaves the application's default family in place.
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixelSize.value_or(defaultSize));
    font.setWeight(QFont::Weight(weight.value_or(defaultWeight)));
    // Set, not left to the control: Material's buttons would otherwise write their labels in
    // capitals.
    font.setCapitalization(QFont::MixedCase);
    return font;
}

TextStyle appBarTitleStyle()
{
    // Material 3's top-bar title size, in medium weight to stand out on the dark top bar.
    constexpr int size = 20;
    constexpr int weight = 500;
    // The values are positional, in the order TextStyle declares its fields; the nullopt holds the
    // line height's place.
    return TextStyle{QColor::fromRgba(0xFFFFFFFF), size, weight, std::nullopt, fontFamilyF()};
}

TextStyle inputLabelStyle()
{
    return TextStyle{QColor::fromRgba(0xFFFFFFFF), Material3Defaults::bodyLargeSize,
                     Material3Defaults::bodyLargeWeight, std::nullopt, fontFamilyF()};
}

// The main colour fills background, surface, top bar, card and elevated button alike, so white
// text has to stay legible on it, and on mainPressed, the text button's background.
AppTheme buildTheme(const ThemeVariant &variant)
{
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    const QColor rose = QColor::fromRgba(0xFFA76F6F);

    AppTheme theme;
    theme.materialDark = variant.materialDark;
    theme.material3 = true;
    // Both schemes declare light brightness, the dark theme's too.
    theme.colorScheme = ColorScheme{
            .dark = false,
            .primary = variant.main,
            .onPrimary = white,
            .secondary = variant.mainPressed,
            .onSecondary = white,
            .error = rose,
            .onError = variant.main,
            .background = variant.main,
            .onBackground = white,
            .surface = variant.main,
            .onSurface = white,
    };
    theme.primaryColor = rose;
    theme.appBarBackground = variant.main;
    theme.appBarForeground = white;
    theme.appBarTitle = appBarTitleStyle();
    theme.cardColor = variant.main;
    theme.elevatedButton = ElevatedButtonStyle{
            .background = variant.main,
            .pressedBackground = variant.mainPressed,
            .foreground = white,
            .shadow = variant.elevatedButtonShadow,
    };
    theme.textButton = TextButtonStyle{.background = variant.mainPressed, .foreground = white};
    // Unset fields are filled in later: titleLarge names no family and gets the application's
    // default one, and a labelLarge without a colour falls back to onSurface, white here.
    theme.textStyles = TextStyles{
            .titleLarge = {.color = white, .pixelSize = 64},
            .titleMedium = {.color = white, .weight = 400, .families = fontFamilyF()},
            .bodyLarge = {.color = white,
                          .pixelSize = variant.bodyLargeSize,
                          .families = fontFamilyF()},
            .bodyMedium = {.color = white, .lineHeight = 1.8, .families = fontFamilyF()},
            .labelLarge = {.color = variant.labelLargeColor, .families = fontFamilyF()},
    };
    theme.inputDecoration = InputDecorationStyle{
            .labelStyle = inputLabelStyle(),
            .fillColor = white,
            .filled = false,
    };
    return theme;
}

// A t at or beyond either end returns that end's colour untouched, so a finished fade equals its
// target exactly. In between, a red of 45 fading to 33 is 39 at 0.5.
QColor blendColors(const QColor &from, const QColor &to, qreal t)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // Alpha is mixed like the other channels, without premultiplying: a shadow going from opaque
    // to transparent black has alpha 0.75 at t = 0.25.
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

namespace {

// A colour is mixed only when both styles set one; otherwise the destination's setting holds from
// the start. A label style without a colour fading to a white one is white already at t = 0.
TextStyle blendStyle(const TextStyle &from, const TextStyle &to, qreal t)
{
    TextStyle style = to;
    if (from.color && to.color)
        style.color = blendColors(*from.color, *to.color, t);
    return style;
}

} // namespace

AppTheme blendThemes(const AppTheme &from, const AppTheme &to, qreal t)
{
    const auto mix = [t](const QColor &a, const QColor &b) { return blendColors(a, b, t); };
    // Starting from a copy of the destination makes whatever is not mixed below switch at once:
    // from light to dark, body-large text drops from 21 to 16 pixels at t = 0. A colour field
    // added to AppTheme needs its own line here to fade.
    AppTheme theme = to;

    ColorScheme &scheme = theme.colorScheme;
    const ColorScheme &a = from.colorScheme;
    const ColorScheme &b = to.colorScheme;
    scheme.primary = mix(a.primary, b.primary);
    scheme.onPrimary = mix(a.onPrimary, b.onPrimary);
    scheme.secondary = mix(a.secondary, b.secondary);
    scheme.onSecondary = mix(a.onSecondary, b.onSecondary);
    scheme.error = mix(a.error, b.error);
    scheme.onError = mix(a.onError, b.onError);
    scheme.background = mix(a.background, b.background);
    scheme.onBackground = mix(a.onBackground, b.onBackground);
    scheme.surface = mix(a.surface, b.surface);
    scheme.onSurface = mix(a.onSurface, b.onSurface);

    theme.primaryColor = mix(from.primaryColor, to.primaryColor);
    theme.appBarBackground = mix(from.appBarBackground, to.appBarBackground);
    theme.appBarForeground = mix(from.appBarForeground, to.appBarForeground);
    theme.appBarTitle = blendStyle(from.appBarTitle, to.appBarTitle, t);
    theme.cardColor = mix(from.cardColor, to.cardColor);

    theme.elevatedButton.background =
            mix(from.elevatedButton.background, to.elevatedButton.background);
    theme.elevatedButton.pressedBackground =
            mix(from.elevatedButton.pressedBackground, to.elevatedButton.pressedBackground);
    theme.elevatedButton.foreground =
            mix(from.elevatedButton.foreground, to.elevatedButton.foreground);
    theme.elevatedButton.shadow = mix(from.elevatedButton.shadow, to.elevatedButton.shadow);
    theme.textButton.background = mix(from.textButton.background, to.textButton.background);
    theme.textButton.foreground = mix(from.textButton.foreground, to.textButton.foreground);

    TextStyles &styles = theme.textStyles;
    styles.titleLarge = blendStyle(from.textStyles.titleLarge, to.textStyles.titleLarge, t);
    styles.titleMedium = blendStyle(from.textStyles.titleMedium, to.textStyles.titleMedium, t);
    styles.bodyLarge = blendStyle(from.textStyles.bodyLarge, to.textStyles.bodyLarge, t);
    styles.bodyMedium = blendStyle(from.textStyles.bodyMedium, to.textStyles.bodyMedium, t);
    styles.labelLarge = blendStyle(from.textStyles.labelLarge, to.textStyles.labelLarge, t);

    // Whether the fields are filled comes from the destination; just the label's colour and the
    // fill colour are mixed.
    theme.inputDecoration.labelStyle =
            blendStyle(from.inputDecoration.labelStyle, to.inputDecoration.labelStyle, t);
    theme.inputDecoration.fillColor =
            mix(from.inputDecoration.fillColor, to.inputDecoration.fillColor);
    return theme;
}

} // namespace sorin
