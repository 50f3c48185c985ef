// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorin {

/// Font family F: the family that Thai and Latin texts are drawn in, with its fallbacks in order.
/// A glyph missing from a family is taken from the first later family that has it.
SORIN_APP_EXPORT QStringList fontFamilyF();

/// The Material 3 defaults that a text style takes for what it leaves unset.
namespace Material3Defaults {
inline constexpr int titleLargeSize = 22;
inline constexpr int titleLargeWeight = 400;
inline constexpr int titleMediumSize = 16;
inline constexpr int titleMediumWeight = 500;
inline constexpr int bodyLargeSize = 16;
inline constexpr int bodyLargeWeight = 400;
inline constexpr int bodyMediumSize = 14;
inline constexpr int bodyMediumWeight = 400;
inline constexpr int labelLargeSize = 14;
inline constexpr int labelLargeWeight = 500;
/// A style without a line height of its own takes the font's natural line spacing.
inline constexpr qreal lineHeight = 1.0;
} // namespace Material3Defaults

/// A text style as a theme sets it: only what it sets is filled in; the rest is taken from the
/// defaults of the style it replaces when the style is resolved.
struct SORIN_APP_EXPORT TextStyle
{
    std::optional<QColor> color;
    std::optional<int> pixelSize;
    std::optional<int> weight; ///< CSS weight, 100 to 900
    std::optional<qreal> lineHeight; ///< multiple of the font size
    QStringList families; ///< empty: the application's default family

    /// The font of this style, with `defaultSize` and `defaultWeight` for what it leaves unset.
    QFont font(int defaultSize, int defaultWeight) const;

    bool operator==(const TextStyle &) const = default;
};

/// The colour scheme of a theme: the roles that the themes set.
struct ColorScheme
{
    bool dark = false; ///< the brightness the scheme declares
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;

    bool operator==(const ColorScheme &) const = default;
};

/// The elevated button's colours. Its background depends only on whether it is pressed: a disabled,
/// hovered or focused button looks like a normal one. QML reads it as `Theme.elevatedButton` and
/// draws every elevated button's background by `backgroundFor`.
struct ElevatedButtonStyle
{
    Q_GADGET
    QML_VALUE_TYPE(elevatedButtonStyle)
public:
    QColor background;
    QColor pressedBackground;
    QColor foreground;
    QColor shadow;

    Q_INVOKABLE QColor backgroundFor(bool pressed) const
    {
        return pressed ? pressedBackground : background;
    }

    bool operator==(const ElevatedButtonStyle &) const = default;
};

/// The text button's colours, the same in every state.
struct TextButtonStyle
{
    QColor background;
    QColor foreground;

    bool operator==(const TextButtonStyle &) const = default;
};

/// The input fields' decoration: the label style (also the hint and typed text of the go-to-page
/// field) and the fill colour, which is set but not used because the fields are not filled.
struct InputDecorationStyle
{
    TextStyle labelStyle;
    QColor fillColor;
    bool filled = false;

    bool operator==(const InputDecorationStyle &) const = default;
};

/// The five text styles that the themes replace.
struct TextStyles
{
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle labelLarge;

    bool operator==(const TextStyles &) const = default;
};

/// A colour theme: the Material base theme it starts from and the parts it replaces.
struct AppTheme
{
    bool materialDark = false; ///< the base theme: Material's default dark one, else the light one
    bool material3 = true;
    ColorScheme colorScheme;
    QColor primaryColor;
    QColor appBarBackground;
    QColor appBarForeground;
    TextStyle appBarTitle;
    QColor cardColor;
    ElevatedButtonStyle elevatedButton;
    TextButtonStyle textButton;
    TextStyles textStyles;
    InputDecorationStyle inputDecoration;

    bool operator==(const AppTheme &) const = default;
};

/// What sets the light and the dark theme apart; buildTheme makes a whole theme of it.
struct ThemeVariant
{
    bool materialDark = false;
    QColor main; ///< colour scheme primary, background and surface, top bar, card, buttons
    QColor mainPressed; ///< colour scheme secondary, pressed elevated button, text button
    QColor elevatedButtonShadow;
    std::optional<int> bodyLargeSize;
    std::optional<QColor> labelLargeColor;
};

/// A theme from its variant: the parts both themes share are set here.
SORIN_APP_EXPORT AppTheme buildTheme(const ThemeVariant &variant);

/// The shadow colour of Material's base themes, which the light theme keeps for its elevated buttons.
inline constexpr QRgb baseThemeShadow = 0xFF000000;

/// The top bar's title style, the same in both themes: F, medium weight, in the top bar's foreground.
SORIN_APP_EXPORT TextStyle appBarTitleStyle();
/// The input fields' label style, the same in both themes: F at body size, white, legible on the
/// card colour of the dialogs that hold the fields.
SORIN_APP_EXPORT TextStyle inputLabelStyle();

/// The colour a linear cross-fade from `from` to `to` shows at `t` (0 to 1), channel by channel.
SORIN_APP_EXPORT QColor blendColors(const QColor &from, const QColor &to, qreal t);
/// `from` faded towards `to` at `t`: every colour blended, everything else already `to`'s.
SORIN_APP_EXPORT AppTheme blendThemes(const AppTheme &from, const AppTheme &to, qreal t);

} // namespace sorin
