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

} // namespace sorin
