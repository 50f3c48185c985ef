// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>

namespace sorin {

/// The platform's light or dark appearance, and whether the user asks for reduced motion.
/// Implementations report changes while the program runs.
class SORIN_APP_EXPORT Appearance : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isDark() const = 0;
    /// Whether movement is to be reduced: the strip moves to a page without its snap animation,
    /// and the theme changes without its fade.
    virtual bool reducedMotion() const { return false; }

Q_SIGNALS:
    void isDarkChanged();
    void reducedMotionChanged();
};

/// An appearance set by hand: for tests and screenshots.
class SORIN_APP_EXPORT FixedAppearance final : public Appearance
{
    Q_OBJECT
public:
    explicit FixedAppearance(bool dark = false, QObject *parent = nullptr)
        : Appearance(parent), m_dark(dark) {}
    bool isDark() const override { return m_dark; }
    void setDark(bool dark)
    {
        if (m_dark == dark)
            return;
        m_dark = dark;
        Q_EMIT isDarkChanged();
    }
    bool reducedMotion() const override { return m_reducedMotion; }
    void setReducedMotion(bool reduced)
    {
        if (m_reducedMotion == reduced)
            return;
        m_reducedMotion = reduced;
        Q_EMIT reducedMotionChanged();
    }

private:
    bool m_dark;
    bool m_reducedMotion = false;
};

} // namespace sorin
