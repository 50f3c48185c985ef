// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/session_bus.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {
const char *const addressVariable = "DBUS_SESSION_BUS_ADDRESS";
/// An address of a transport that does not exist: D-Bus refuses it without trying anything.
constexpr QByteArrayView noBusAddress = "disabled:";
} // namespace

bool SessionBus::configured(const QByteArray &address, const QString &runtimeDir)
{
    // A given address settles the answer; the socket is checked only without one.
    if (!address.isEmpty())
        return address != noBusAddress;
    return !runtimeDir.isEmpty() && QFileInfo::exists(QDir(runtimeDir).filePath(u"bus"_s));
}

bool SessionBus::configured()
{
    return configured(qgetenv(addressVariable), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

bool SessionBus::forgoLaunching()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // The second test keeps a variable that is set but names no bus, such as an empty one. It also
    // makes a repeated call return false.
    if (configured() || qEnvironmentVariableIsSet(addressVariable))
        return false;
    qputenv(addressVariable, noBusAddress.toByteArray());
    return true;
#else
    return false;
#endif
}

} // namespace sorin
