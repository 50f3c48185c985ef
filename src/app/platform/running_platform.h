// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// The platform the program runs on. Decides the reader layout (spreads on macOS), whether the
/// media-library permission is asked for (mobile platforms) and which file dialog opens.
class SORIN_APP_EXPORT RunningPlatform
{
    Q_GADGET
    QML_VALUE_TYPE(runningPlatform)
public:
    enum Kind { Linux, MacOS, Windows, Android, IOS };
    Q_ENUM(Kind)

    /// The platform this binary was built for.
    static Kind current();
    static bool isDesktop(Kind kind) { return kind == Linux || kind == MacOS || kind == Windows; }
    /// Whether the reader shows two facing pages (the spread layout) on `kind`: on macOS only.
    static bool usesSpreadLayout(Kind kind) { return kind == MacOS; }
};

} // namespace sorin
