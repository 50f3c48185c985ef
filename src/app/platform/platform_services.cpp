// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/platform_services.h"

#include "platform/appearance.h"
#include "platform/debug_log.h"
#include "platform/dialog_program_file_dialog.h"
#include "platform/file_dialog.h"
#include "platform/native_file_dialog.h"
#include "platform/permission_service.h"
#include "platform/standard_services.h"
#include "platform/system_appearance.h"

#include <QLocale>
#include <QQmlEngine>

namespace sorin {

// Gives each QML engine one holder of platform services, kept as the engine's direct child and
// found again by that parentage. The holder owns the services set on it and passes on the
// appearance's change signals. A holder given to install() must arrive before the first of(),
// which otherwise creates one with the platform defaults, and that earlier child is found first.
PlatformServices::PlatformServices(QObject *parent)
    : QObject(parent), m_platform(RunningPlatform::current())
{ }

PlatformServices *PlatformServices::of(QQmlEngine *engine)
{
    Q_ASSERT(engine);
    if (auto *services =
                engine->findChild<PlatformServices *>(QString(), Qt::FindDirectChildrenOnly))
        return services;
    auto *services = new PlatformServices(engine);
    services->setAppearance(createSystemAppearance());
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    // Android defines Q_OS_LINUX too, so the condition excludes it and it gets the Qt dialog.
    services->setFileDialog(new DialogProgramFileDialog);
#else
    services->setFileDialog(new NativeFileDialog);
#endif
    services->setPermissionService(new DocumentPickerPermissionService);
    services->setDebugLog(new StandardDebugLog);
    return services;
}

PlatformServices *PlatformServices::create(QQmlEngine *engine, QJSEngine *)
{
    PlatformServices *services = of(engine);
    // The engine already owns the holder as its QObject parent, so the QML side must not delete it
    // as well.
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

void PlatformServices::install(QQmlEngine *engine, PlatformServices *services)
{
    services->setParent(engine);
}

bool PlatformServices::isDark() const
{
    // Without an appearance the answer is light.
    return m_appearance && m_appearance->isDark();
}

bool PlatformServices::reducedMotion() const
{
    return m_appearance && m_appearance->reducedMotion();
}

QStringList PlatformServices::preferredLocales() const
{
    // A list that has been set wins even when it is empty.
    return m_preferredLocales ? *m_preferredLocales : QLocale::system().uiLanguages();
}

void PlatformServices::setAppearance(Appearance *appearance)
{
    // Takes ownership. Deleting the previous object also drops its connections, so the caller
    // passes a different object or null.
    delete m_appearance;
    m_appearance = appearance;
    if (appearance) {
        appearance->setParent(this);
        connect(appearance, &Appearance::isDarkChanged, this, &PlatformServices::isDarkChanged);
        connect(appearance, &Appearance::reducedMotionChanged, this,
                &PlatformServices::reducedMotionChanged);
    }
    // Sent on every replacement, null included: going from a dark appearance to none changes
    // isDark() although no appearance signalled it.
    Q_EMIT isDarkChanged();
    Q_EMIT reducedMotionChanged();
}

void PlatformServices::setFileDialog(FileDialog *dialog)
{
    delete m_fileDialog;
    m_fileDialog = dialog;
    if (dialog)
        dialog->setParent(this);
}

void PlatformServices::setPermissionService(PermissionService *service)
{
    delete m_permissions;
    m_permissions = service;
    if (service)
        service->setParent(this);
}

void PlatformServices::setDebugLog(DebugLog *log)
{
    delete m_debugLog;
    m_debugLog = log;
    if (log)
        log->setParent(this);
}

} // namespace sorin
