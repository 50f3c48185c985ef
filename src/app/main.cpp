// SPDX-License-Identifier: AGPL-3.0-or-later
#include "main.h"

#include "l10n/l10n.h"
#include "platform/platform_services.h"
#include "platform/timing_trace.h"
#include "providers/provider_scope.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace sorin {

QQuickWindow *appMain(QQmlApplicationEngine &engine, const QStringList &preferredLocales)
{
    PlatformServices::of(&engine)->setPreferredLocales(preferredLocales);
    return appMain(engine);
}

QQuickWindow *appMain(QQmlApplicationEngine &engine)
{
    // The style is per process and is set once, before the first interface imports the controls;
    // a second interface in the same process (tests) keeps it. (Asking QQuickStyle::name() first
    // would resolve the platform's default, Fusion, and leave it in place.)
    static const bool styleSet = [] {
        QQuickStyle::setStyle(u"Material"_s);
        return true;
    }();
    Q_UNUSED(styleSet);
    // The state-container scope: one container of providers for the whole run.
    ProviderScope::of(&engine);
    // Our strings first, then Qt's own translations of its controls for the same locale; again
    // whenever the system's locale changes.
    followDeviceLocale(engine);

    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Sorin/Main.qml"_s));
    const auto roots = engine.rootObjects();
    QQuickWindow *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    traceFrames(window);
    return window;
}

} // namespace sorin
