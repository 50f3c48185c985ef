// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QStringList>

class QQmlApplicationEngine;
class QQuickWindow;

namespace sorin {

/// The entry point of the application logic. Configures the interface once (Material style, the
/// state-container scope, the toolkit's own translations) and loads the root view `MyApp` into
/// `engine`. Returns the root window, or nullptr when the root view could not be created.
SORIN_APP_EXPORT QQuickWindow *appMain(QQmlApplicationEngine &engine);

/// The same, with the device's preferred locales given (most preferred first) instead of read
/// from the system: for tests and screenshots. They stay the device's locales for the whole run
/// (PlatformServices::setPreferredLocales).
SORIN_APP_EXPORT QQuickWindow *appMain(QQmlApplicationEngine &engine, const QStringList &preferredLocales);

} // namespace sorin
