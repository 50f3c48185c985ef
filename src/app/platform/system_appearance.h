// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/appearance.h"
#include "sorin_app_export.h"

#include <QVariant>

#include <optional>

class QDBusConnection;

namespace sorin {

/// The real platform appearance of the machine the program runs on.
SORIN_APP_EXPORT Appearance *createSystemAppearance(QObject *parent = nullptr);

/// The platform's light or dark appearance: the desktop portal's colour-scheme setting where a
/// portal answers (Linux desktops), otherwise the lightness of the application palette's window
/// colour. Follows changes of either while the program runs. Reduced motion is the portal's
/// reduced-motion setting, off where no portal answers.
class SORIN_APP_EXPORT SystemAppearance final : public Appearance
{
    Q_OBJECT
public:
    /// Follows the application palette only (macOS, Windows, or no session bus).
    explicit SystemAppearance(QObject *parent = nullptr);
    /// Also asks the desktop portal on `bus`, and listens for its changes; the palette decides while
    /// the portal has not answered, has no preference, or is absent.
    explicit SystemAppearance(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SystemAppearance() override;

    bool isDark() const override { return m_dark; }
    bool reducedMotion() const override { return m_reducedMotion; }

    /// The portal's answer so far: dark, light, or none (no portal, or no preference).
    std::optional<bool> portalDark() const { return m_portalDark; }

    /// What a colour-scheme value of the portal means: 1 prefers dark, 2 prefers light, anything
    /// else (0, no preference) none. Accepts the value wrapped in D-Bus variants, as portals send it.
    static std::optional<bool> darkFromColorScheme(const QVariant &value);
    /// What a reduced-motion value of the portal means: 1 asks for reduced motion; anything else
    /// (0, no preference, or no number) does not. Accepts the value wrapped in D-Bus variants.
    static bool reducedFromMotionSetting(const QVariant &value);
    /// Whether the application palette is a dark one: its window colour is darker than mid-grey.
    static bool paletteIsDark();

    /// Called by the portal listener.
    void setPortalDark(std::optional<bool> dark);
    void setReducedMotion(bool reduced);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    bool m_paletteDark = false;
    std::optional<bool> m_portalDark;
    bool m_dark = false;
    bool m_reducedMotion = false;
};

} // namespace sorin
