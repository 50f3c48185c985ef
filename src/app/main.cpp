// SPDX-License-Identifier: AGPL-3.0-or-later
#include "main.h"

#include "l10n/l10n.h"
#include "platform/platform_services.h"
#include "providers/provider_scope.h"
#include "queue/pdf_rasteriser.h"
#include "timing_trace.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace sorin {

QQuickWindow *startReader(QQmlApplicationEngine &engine, const StartOptions &options)
{
    if (options.services)
        PlatformServices::install(&engine, options.services);
    PlatformServices *services = PlatformServices::of(&engine);
    if (options.runningPlatform)
        services->setRunningPlatform(*options.runningPlatform);
    if (!options.preferredLocales.isEmpty())
        services->setPreferredLocales(options.preferredLocales);
    registerPdfRasteriser(engine);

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
    if (!window)
        return nullptr;
    window->resize(options.windowSize);
    if (options.show)
        window->show();
    return window;
}

int runReader(int argc, char *argv[], const StartOptions &options)
{
    ProcessSetup::beforeApplication();
    // A widgets application, so that macOS and Windows get their native open dialogs.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    ProcessSetup::afterApplication();

    QQmlApplicationEngine engine;
    QQuickWindow *window = startReader(engine, options);
    if (!window)
        return EXIT_FAILURE;
    // Take the keyboard as a newly started program does, also where no window manager hands it on.
    window->requestActivate();
    return QApplication::exec();
}

} // namespace sorin
