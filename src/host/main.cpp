// SPDX-License-Identifier: AGPL-3.0-or-later
// The host program: owns the process, the application object and the one main window, starts the
// App library inside that window and registers the PDF rasteriser with the engine. It reads no
// arguments of its own (Qt's own options, such as -platform, still reach Qt).
#include "main.h"
#include "pdf/pdf_rasteriser.h"
#include "platform/process_setup.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    sorin::ProcessSetup::beforeApplication();

    // A widgets application, so that macOS and Windows get their native open dialogs.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    sorin::ProcessSetup::afterApplication();

    QQmlApplicationEngine engine;
    sorin::registerPdfRasteriser(engine);
    QQuickWindow *window = sorin::appMain(engine);
    if (!window)
        return EXIT_FAILURE;
    window->resize(sorin::ProcessSetup::kWindowSize);
    window->show();
    // Take the keyboard as a newly started program does, also where no window manager hands it on.
    window->requestActivate();
    return QApplication::exec();
}
