// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/process_setup.h"
#include "platform/running_platform.h"
#include "sorin_app_export.h"

#include <QSize>
#include <QStringList>

#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace sorin {

class PlatformServices;

/// What a host changes in how the reader starts; left at their defaults, the reader starts as
/// sorin-reader does.
struct StartOptions
{
    /// The platform services, which the engine takes; nullptr: the real ones.
    PlatformServices *services = nullptr;
    /// The platform the interface behaves as; unset: the one it runs on (or the services' own).
    std::optional<RunningPlatform::Kind> runningPlatform;
    /// The device's preferred locales, most preferred first, for the whole run; empty: the
    /// system's, followed as they change (PlatformServices::preferredLocales).
    QStringList preferredLocales;
    /// The window's frame at start.
    QSize windowSize = ProcessSetup::kWindowSize;
    /// Whether the window is shown at once; a host that watches the first frame shows it itself.
    bool show = true;
};

/// The one start-up of the reader in `engine`: installs the platform services, registers the PDF
/// rasteriser, configures the interface once (Material style, the state-container scope, the
/// toolkit's own translations) and loads the root view `MyApp` in a window of the options' size.
/// Returns the root window, or nullptr when the root view could not be created.
SORIN_APP_EXPORT QQuickWindow *startReader(QQmlApplicationEngine &engine,
                                           const StartOptions &options = {});

/// The whole program: sets the process up (ProcessSetup), makes the application, starts the
/// reader in its window, gives it the keyboard and runs until the window closes. Returns the exit
/// code. Qt's own options (such as -platform) reach Qt; others are left to the caller.
SORIN_APP_EXPORT int runReader(int argc, char *argv[], const StartOptions &options = {});

} // namespace sorin
