// SPDX-License-Identifier: AGPL-3.0-or-later
#include "themes/theme.h"

#include "platform/platform_services.h"
#include "platform/scene_backend.h"
#include "themes/dark.h"
#include "themes/light.h"

#include <QQmlEngine>
#include <QVariantAnimation>

#include <algorithm>

namespace sorin {

// Keeps one Theme per QML engine in step with the platform's appearance. of() finds or makes it;
// the constructor shows the matching theme at once and then listens for changes. followAppearance
// picks the new target and either shows it directly or starts m_fade, whose ticks reach
// setFadeProgress. That blends m_from and m_target into m_current, which the font and colour
// getters read, and emits themeChanged.
Theme *Theme::of(QQmlEngine *engine)
{
    Q_ASSERT(engine);
    if (auto *theme = engine->findChild<Theme *>(QString(), Qt::FindDirectChildrenOnly))
        return theme;
    // As a direct child of the engine, the theme is found by the lookup above next time and is
    // destroyed with the engine.
    return new Theme(PlatformServices::of(engine), engine);
}

Theme *Theme::create(QQmlEngine *engine, QJSEngine *)
{
    Theme *theme = of(engine);
    // The engine would otherwise take ownership of what a singleton factory returns, though the
    // theme already belongs to it as a child.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

Theme::Theme(PlatformServices *services, QObject *parent)
    : QObject(parent), m_services(services), m_fade(new QVariantAnimation(this))
{
    Q_ASSERT(services);
    // The first theme is shown at once; only later changes of appearance fade.
    m_dark = services->isDark();
    m_target = m_dark ? getDarkTheme() : getLightTheme();
    m_from = m_target;
    m_current = m_target;

    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeDurationMs);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFadeProgress(value.toReal()); });
    // Makes the fade end exactly on the target; if the last tick already did, setFadeProgress
    // finds no difference and emits nothing.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { setFadeProgress(1.0); });
    connect(services, &PlatformServices::isDarkChanged, this, &Theme::followAppearance);
}

bool Theme::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void Theme::followAppearance()
{
    const bool dark = m_services->isDark();
    if (dark == m_dark)
        return;
    m_dark = dark;
    // Stopped before the two ends change. start() does nothing on a running animation, so this
    // also lets the next fade run from 0.
    m_fade->stop();
    // A fade that is still running goes on from the colours shown now.
    m_from = m_current;
    m_target = dark ? getDarkTheme() : getLightTheme();
    // With reduced motion the new theme is shown at once, without the fade.
    if (m_services->reducedMotion()) {
        m_current = m_target;
        Q_EMIT themeChanged();
        return;
    }
    // At 0 the colours are still the old ones, while fonts and the base theme are already the new
    // ones, so QML is told before the first tick.
    m_current = blendThemes(m_from, m_target, 0.0);
    Q_EMIT themeChanged();
    m_fade->start();
}

void Theme::setFadeProgress(qreal t)
{
    const AppTheme next = blendThemes(m_from, m_target, t);
    if (next == m_current)
        return;
    m_current = next;
    Q_EMIT themeChanged();
}

// The fallback is read from the theme shown now, so it fades along with the other colours.
QColor Theme::colorOf(const TextStyle &style) const
{
    return style.color.value_or(m_current.colorScheme.onSurface);
}

QFont Theme::appBarTitleFont() const
{
    return m_current.appBarTitle.font(Material3Defaults::titleLargeSize,
                                      Material3Defaults::titleLargeWeight);
}

QFont Theme::titleLarge() const
{
    return m_current.textStyles.titleLarge.font(Material3Defaults::titleLargeSize,
                                                Material3Defaults::titleLargeWeight);
}

QFont Theme::titleMedium() const
{
    return m_current.textStyles.titleMedium.font(Material3Defaults::titleMediumSize,
                                                 Material3Defaults::titleMediumWeight);
}

QFont Theme::bodyLarge() const
{
    return m_current.textStyles.bodyLarge.font(Material3Defaults::bodyLargeSize,
                                               Material3Defaults::bodyLargeWeight);
}

QFont Theme::bodyMedium() const
{
    // Both themes leave this style's size and weight unset, so the defaults, 14 pixels and 400,
    // apply.
    return m_current.textStyles.bodyMedium.font(Material3Defaults::bodyMediumSize,
                                                Material3Defaults::bodyMediumWeight);
}

qreal Theme::bodyMediumLineHeight() const
{
    return m_current.textStyles.bodyMedium.lineHeight.value_or(Material3Defaults::lineHeight);
}

int Theme::barElevationFor(QSGRendererInterface::GraphicsApi api)
{
    constexpr int kMaterialBarElevation = 4;
    return api == QSGRendererInterface::Software ? 0 : kMaterialBarElevation;
}

int Theme::barElevation() const
{
    return barElevationFor(SceneBackend::api());
}

qreal Theme::dialogWidth(qreal windowWidth, bool wide)
{
    const qreal largest = wide ? kWideDialogMaxWidth : kDialogMaxWidth;
    // A window 300 wide gives 300 - 48 = 252; one 1000 wide gives 400, or 560 for a wide dialog;
    // one 40 wide would give -8 and gets 0.
    return std::max<qreal>(0, std::min(windowWidth - 2 * kDialogSideMargin, largest));
}

QFont Theme::labelLarge() const
{
    return m_current.textStyles.labelLarge.font(Material3Defaults::labelLargeSize,
                                                Material3Defaults::labelLargeWeight);
}

QFont Theme::inputLabelFont() const
{
    return m_current.inputDecoration.labelStyle.font(Material3Defaults::bodyLargeSize,
                                                     Material3Defaults::bodyLargeWeight);
}

} // namespace sorin
