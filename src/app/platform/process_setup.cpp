// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/process_setup.h"

#include "platform/scene_backend.h"
#include "platform/session_bus.h"

#include <QtGlobal>

namespace sorin {

void ProcessSetup::beforeApplication()
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    // Requests made in one pass still make one frame, and animations still tick at the display's
    // rate.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    SessionBus::forgoLaunching();
}

void ProcessSetup::afterApplication()
{
    SceneBackend::choose();
}

} // namespace sorin
