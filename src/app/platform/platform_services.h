// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/running_platform.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace sorin {

class Appearance;
class DebugLog;
class FileDialog;
class PermissionService;

/// The platform services of one interface (one QML engine): running platform, preferred locales,
/// appearance, file dialog, permission service and debug log. The real ones by default; tests and screenshot tools
/// install fakes before they load the interface.
class SORIN_APP_EXPORT PlatformServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(sorin::RunningPlatform::Kind runningPlatform READ runningPlatform CONSTANT FINAL)
    /// Whether the reader shows the spread layout here (RunningPlatform::usesSpreadLayout).
    Q_PROPERTY(bool spreadLayout READ spreadLayout CONSTANT FINAL)
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged FINAL)
    /// Whether the user asks for reduced motion (Appearance::reducedMotion).
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY reducedMotionChanged FINAL)
public:
    /// The services of `engine`, created with the real implementations on first use.
    static PlatformServices *of(QQmlEngine *engine);
    static PlatformServices *create(QQmlEngine *engine, QJSEngine *);

    /// Installs `services` as the services of `engine` (which takes ownership); call it before
    /// anything has asked for them.
    static void install(QQmlEngine *engine, PlatformServices *services);

    // No default constructor: QML must take the engine's instance through create().
    explicit PlatformServices(QObject *parent);

    RunningPlatform::Kind runningPlatform() const { return m_platform; }
    bool spreadLayout() const { return RunningPlatform::usesSpreadLayout(m_platform); }
    bool isDark() const;
    bool reducedMotion() const;
    /// The device's preferred locales, most preferred first, as the platform reports them now
    /// (QLocale::system().uiLanguages()), or those set by setPreferredLocales.
    QStringList preferredLocales() const;

    Appearance *appearance() const { return m_appearance; }
    FileDialog *fileDialog() const { return m_fileDialog; }
    PermissionService *permissionService() const { return m_permissions; }
    DebugLog *debugLog() const { return m_debugLog; }

    // Setters take ownership of what they are given.
    void setRunningPlatform(RunningPlatform::Kind platform) { m_platform = platform; }
    /// Reports `locales` as the device's preferred locales from now on: for tests and screenshots.
    void setPreferredLocales(const QStringList &locales) { m_preferredLocales = locales; }
    void setAppearance(Appearance *appearance);
    void setFileDialog(FileDialog *dialog);
    void setPermissionService(PermissionService *service);
    void setDebugLog(DebugLog *log);

Q_SIGNALS:
    void isDarkChanged();
    void reducedMotionChanged();

private:
    RunningPlatform::Kind m_platform;
    std::optional<QStringList> m_preferredLocales;
    Appearance *m_appearance = nullptr;
    FileDialog *m_fileDialog = nullptr;
    PermissionService *m_permissions = nullptr;
    DebugLog *m_debugLog = nullptr;
};

} // namespace sorin
