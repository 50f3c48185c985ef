// SPDX-License-Identifier: AGPL-3.0-or-later
// The host program: owns the process, the application object and the one main window, starts the
// App library inside that window and registers the PDF rasteriser with the engine. It reads no
// arguments of its own (Qt's own options, such as -platform, still reach Qt).
#include "main.h"
#include "pdf/pdf_rasteriser.h"
#include "platform/scene_backend.h"
#include "platform/session_bus.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {
/// The window's frame at start: room for a two-page spread of A4 pages on a laptop screen.
constexpr QSize kDefaultWindowSize{1280, 860};
}

int main(int argc, char *argv[])
{
    // The reader writes no files: no compiled-QML or shader caches on disk.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    // A frame asked for is drawn in the next pass of the event loop, not 5 ms later: a page
    // turned or rendered is shown that much sooner. Requests made in one pass still make one frame,
    // and animations still tick at the display's rate. A value the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Without a session bus, no launching one: the first frame would wait for it.
    sorin::SessionBus::forgoLaunching();

    // A widgets application, so that macOS and Windows get their native open dialogs.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Without a GPU, Qt Quick's software renderer draws faster than software OpenGL.
    sorin::SceneBackend::choose();

    QQmlApplicationEngine engine;
    sorin::registerPdfRasteriser(engine);
    QQuickWindow *window = sorin::appMain(engine);
    if (!window)
        return EXIT_FAILURE;
    window->resize(kDefaultWindowSize);
    window->show();
    // Take the keyboard as a newly started program does, also where no window manager hands it on.
    window->requestActivate();
    return QApplication::exec();
}
