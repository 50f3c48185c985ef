// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "themes/app_theme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSGRendererInterface>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QVariantAnimation;

namespace sorin {

class PlatformServices;

/// Colours that are the same in both themes.
namespace FixedColors {
/// What a modal dialog lays over the screen beneath it: black at alpha 8A.
inline constexpr QRgb dialogBarrier = 0x8A000000;
/// The home screen's message bar: Material's dark snackbar surface and white text on it.
inline constexpr QRgb messageBarBackground = 0xFF323232;
inline constexpr QRgb messageBarForeground = 0xFFFFFFFF;
} // namespace FixedColors

/// The colour theme of one interface (one QML engine), for QML: the dark theme while the platform's
/// appearance is dark, the light one otherwise. A change of appearance while the program runs
/// cross-fades every colour to the other theme (at once when the user asks for reduced motion);
/// everything else switches at once.
class SORIN_APP_EXPORT Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// Whether the dark theme is the one shown (or being faded to).
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged FINAL)
    /// The Material base theme to give Material.theme: Material.Dark when true.
    Q_PROPERTY(bool materialDark READ materialDark NOTIFY themeChanged FINAL)
    /// The brightness the colour scheme declares: light in both themes.
    Q_PROPERTY(bool brightnessIsDark READ brightnessIsDark NOTIFY themeChanged FINAL)

    /// The theme's primary colour, and the accent for Material.accent (the scheme's primary, which
    /// Material 3 uses for focus lines, indicators and selections).
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged FINAL)

    Q_PROPERTY(QColor schemePrimary READ schemePrimary NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeOnPrimary READ schemeOnPrimary NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeSecondary READ schemeSecondary NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeOnSecondary READ schemeOnSecondary NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeError READ schemeError NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeOnError READ schemeOnError NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeBackground READ schemeBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeOnBackground READ schemeOnBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeSurface READ schemeSurface NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor schemeOnSurface READ schemeOnSurface NOTIFY themeChanged FINAL)

    Q_PROPERTY(QColor appBarBackground READ appBarBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QFont appBarTitleFont READ appBarTitleFont NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor appBarTitleColor READ appBarTitleColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY themeChanged FINAL)
    /// The Material elevation of the reader screens' top and bottom bars (see barElevationFor).
    Q_PROPERTY(int barElevation READ barElevation CONSTANT FINAL)

    /// Elevated button: the background is elevatedButton.backgroundFor(pressed), the pressed
    /// colour while pressed and the normal one in every other state, disabled included.
    Q_PROPERTY(
            sorin::ElevatedButtonStyle elevatedButton READ elevatedButton NOTIFY themeChanged FINAL)
    Q_PROPERTY(
            QColor elevatedButtonBackground READ elevatedButtonBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor elevatedButtonPressed READ elevatedButtonPressed NOTIFY themeChanged FINAL)
    Q_PROPERTY(
            QColor elevatedButtonForeground READ elevatedButtonForeground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor elevatedButtonShadow READ elevatedButtonShadow NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor textButtonBackground READ textButtonBackground NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor textButtonForeground READ textButtonForeground NOTIFY themeChanged FINAL)

    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor titleLargeColor READ titleLargeColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor titleMediumColor READ titleMediumColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor bodyLargeColor READ bodyLargeColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor bodyMediumColor READ bodyMediumColor NOTIFY themeChanged FINAL)
    /// Line height of body-medium texts as a multiple of the font size (Text.ProportionalHeight).
    Q_PROPERTY(qreal bodyMediumLineHeight READ bodyMediumLineHeight NOTIFY themeChanged FINAL)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor labelLargeColor READ labelLargeColor NOTIFY themeChanged FINAL)

    /// Input fields: label style (also hint and typed text), and the fill colour, which applies
    /// only where inputFilled is true (it is not).
    Q_PROPERTY(QFont inputLabelFont READ inputLabelFont NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor inputLabelColor READ inputLabelColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(QColor inputFillColor READ inputFillColor NOTIFY themeChanged FINAL)
    Q_PROPERTY(bool inputFilled READ inputFilled NOTIFY themeChanged FINAL)

    Q_PROPERTY(QColor dialogBarrier READ dialogBarrier CONSTANT FINAL)
    Q_PROPERTY(QColor messageBarBackground READ messageBarBackground CONSTANT FINAL)
    Q_PROPERTY(QColor messageBarForeground READ messageBarForeground CONSTANT FINAL)

public:
    /// How long the cross-fade to the other theme takes, linearly.
    static constexpr int fadeDurationMs = 200;
    /// A dialog keeps this far from the window's left and right edges ...
    static constexpr qreal kDialogSideMargin = 24;
    /// ... and is at most this wide; a wide one (the open-failure dialog, whose text is a
    /// paragraph) at most kWideDialogMaxWidth.
    static constexpr qreal kDialogMaxWidth = 400;
    static constexpr qreal kWideDialogMaxWidth = 560;

    /// The theme of `engine`, following the appearance of PlatformServices::of(engine).
    static Theme *of(QQmlEngine *engine);
    static Theme *create(QQmlEngine *engine, QJSEngine *);

    explicit Theme(PlatformServices *services, QObject *parent = nullptr);

    /// What is shown now: the target theme, or a blend of the two while fading.
    const AppTheme &current() const { return m_current; }
    /// The theme shown once a fade has ended.
    const AppTheme &target() const { return m_target; }
    bool isFading() const;

    bool isDark() const { return m_dark; }
    bool materialDark() const { return m_current.materialDark; }
    bool brightnessIsDark() const { return m_current.colorScheme.dark; }

    QColor primaryColor() const { return m_current.primaryColor; }
    QColor accent() const { return m_current.colorScheme.primary; }

    QColor schemePrimary() const { return m_current.colorScheme.primary; }
    QColor schemeOnPrimary() const { return m_current.colorScheme.onPrimary; }
    QColor schemeSecondary() const { return m_current.colorScheme.secondary; }
    QColor schemeOnSecondary() const { return m_current.colorScheme.onSecondary; }
    QColor schemeError() const { return m_current.colorScheme.error; }
    QColor schemeOnError() const { return m_current.colorScheme.onError; }
    QColor schemeBackground() const { return m_current.colorScheme.background; }
    QColor schemeOnBackground() const { return m_current.colorScheme.onBackground; }
    QColor schemeSurface() const { return m_current.colorScheme.surface; }
    QColor schemeOnSurface() const { return m_current.colorScheme.onSurface; }

    QColor appBarBackground() const { return m_current.appBarBackground; }
    QColor appBarForeground() const { return m_current.appBarForeground; }
    QFont appBarTitleFont() const;
    QColor appBarTitleColor() const { return colorOf(m_current.appBarTitle); }
    QColor cardColor() const { return m_current.cardColor; }

    ElevatedButtonStyle elevatedButton() const { return m_current.elevatedButton; }
    QColor elevatedButtonBackground() const { return m_current.elevatedButton.background; }
    QColor elevatedButtonPressed() const { return m_current.elevatedButton.pressedBackground; }
    QColor elevatedButtonForeground() const { return m_current.elevatedButton.foreground; }
    QColor elevatedButtonShadow() const { return m_current.elevatedButton.shadow; }
    QColor textButtonBackground() const { return m_current.textButton.background; }
    QColor textButtonForeground() const { return m_current.textButton.foreground; }

    QFont titleLarge() const;
    QColor titleLargeColor() const { return colorOf(m_current.textStyles.titleLarge); }
    QFont titleMedium() const;
    QColor titleMediumColor() const { return colorOf(m_current.textStyles.titleMedium); }
    QFont bodyLarge() const;
    QColor bodyLargeColor() const { return colorOf(m_current.textStyles.bodyLarge); }
    QFont bodyMedium() const;
    QColor bodyMediumColor() const { return colorOf(m_current.textStyles.bodyMedium); }
    qreal bodyMediumLineHeight() const;
    QFont labelLarge() const;
    QColor labelLargeColor() const { return colorOf(m_current.textStyles.labelLarge); }

    QFont inputLabelFont() const;
    QColor inputLabelColor() const { return colorOf(m_current.inputDecoration.labelStyle); }
    QColor inputFillColor() const { return m_current.inputDecoration.fillColor; }
    bool inputFilled() const { return m_current.inputDecoration.filled; }

    QColor dialogBarrier() const { return QColor::fromRgba(FixedColors::dialogBarrier); }
    QColor messageBarBackground() const
    {
        return QColor::fromRgba(FixedColors::messageBarBackground);
    }
    QColor messageBarForeground() const
    {
        return QColor::fromRgba(FixedColors::messageBarForeground);
    }

    /// Material's elevation for a bar (4, a shadow below it) where the scene is drawn by a graphics
    /// API; none under Qt Quick's software renderer, where each bar's shadow is two offscreen
    /// layers (the bar, and the shadow with 100 px around it) painted in software on every full
    /// repaint: about 15 ms of the first frame of a reader screen in a 1400 x 1000 window.
    static int barElevationFor(QSGRendererInterface::GraphicsApi api);
    /// barElevationFor the renderer this process's windows use.
    int barElevation() const;

    /// The width of a dialog in a window `windowWidth` wide: the window less both side margins, at
    /// most the dialog's largest width, never negative.
    Q_INVOKABLE static qreal dialogWidth(qreal windowWidth, bool wide);

Q_SIGNALS:
    /// Any value changed: the theme switched, or the fade moved on.
    void themeChanged();

private:
    void followAppearance();
    void setFadeProgress(qreal t);
    /// A style's colour; a style without one takes the scheme's on-surface colour, Material 3's
    /// text colour.
    QColor colorOf(const TextStyle &style) const;

    PlatformServices *m_services;
    QVariantAnimation *m_fade;
    bool m_dark = false;
    AppTheme m_from;
    AppTheme m_target;
    AppTheme m_current;
};

} // namespace sorin
