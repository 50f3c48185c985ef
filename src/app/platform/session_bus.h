// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QByteArray>
#include <QString>

namespace sorin {

/// The desktop's D-Bus session bus, as this process finds it. Where none is configured, a D-Bus
/// client launches a bus of its own the first time it asks for one (libdbus forks a child that
/// looks for `dbus-launch` on the search path). Qt's accessibility asks as soon as the first
/// accessible item is made, before the first frame, which then waited for that child. The program
/// does without a session bus instead: the portal's appearance setting is then not read either,
/// and the palette decides.
class SORIN_APP_EXPORT SessionBus
{
public:
    /// Whether a session bus is configured: an address given (DBUS_SESSION_BUS_ADDRESS), or the
    /// usual socket, "bus" in the runtime folder (XDG_RUNTIME_DIR).
    static bool configured(const QByteArray &address, const QString &runtimeDir);
    /// The same for this process.
    static bool configured();
    /// When no session bus is configured, says so to D-Bus in this process (an address that names
    /// no bus), so that asking for one fails at once instead of launching one. Call before anything
    /// asks, that is before the interface loads. Returns whether it did.
    static bool forgoLaunching();
};

} // namespace sorin
