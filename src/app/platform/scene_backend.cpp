// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/scene_backend.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

using namespace Qt::StringLiterals;

namespace sorin {

// Picks Qt Quick's software renderer where OpenGL would run on the CPU anyway. The decision
// depends only on a Conditions value, which current() fills from the platform plugin, the
// environment and /dev/dri. choose() joins the two and sets the API; api() reports the outcome by
// asking Qt, as nothing is stored here.
bool SceneBackend::prefersSoftware(const Conditions &conditions)
{
    if (conditions.userChose || !conditions.onLinux)
        return false;
    // Only the windowing systems whose OpenGL is Mesa's; offscreen and the rest keep their own.
    if (conditions.platformName != u"xcb" && conditions.platformName != u"wayland")
        return false;
    return !conditions.hasRenderDevice || conditions.softwareGlForced;
}

SceneBackend::Conditions SceneBackend::current()
{
    Conditions c;
    c.platformName = QGuiApplication::platformName();
#ifdef Q_OS_LINUX
    c.onLinux = true;
#endif
    // Device nodes are listed only with QDir::System. A missing /dev/dri gives an empty list too,
    // so it counts as no render device.
    c.hasRenderDevice = !QDir(u"/dev/dri"_s).entryList({u"renderD*"_s}, QDir::System).isEmpty();
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty, "0" and "false" mean not forced; "1" means forced.
    c.softwareGlForced = !forced.isEmpty() && forced != "0" && forced != "false";
    c.userChose = qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
                  || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    return c;
}

bool SceneBackend::choose()
{
    // On false, Qt's own choice stays untouched.
    if (!prefersSoftware(current()))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

QSGRendererInterface::GraphicsApi SceneBackend::api()
{
    // The software renderer's backend names: "software" and its older name "softwarecontext".
    if (QQuickWindow::sceneGraphBackend().startsWith(u"software")
        || qEnvironmentVariable("QT_QUICK_BACKEND").startsWith(u"software"))
        return QSGRendererInterface::Software;
    return QQuickWindow::graphicsApi();
}

} // namespace sorin
