// SPDX-License-Identifier: AGPL-3.0-or-later
// The host program for the end-to-end tests of the layouts that this machine does not run: the
// same window and engine as sorin-reader, with the running platform chosen by the test. Every other
// service is the real one, the Linux dialog program included, so the test answers the file dialog
// the way it does for sorin-reader.
//
//   sorin-e2e-host [--running-platform linux|macos|windows]

#include "main.h"
#include "pdf/pdf_rasteriser.h"
#include "platform/debug_log.h"
#include "platform/dialog_program_file_dialog.h"
#include "platform/platform_services.h"
#include "platform/process_setup.h"
#include "platform/standard_services.h"
#include "platform/system_appearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {
RunningPlatform::Kind platformNamed(const QString &name)
{
    if (name == u"macos")
        return RunningPlatform::MacOS;
    if (name == u"windows")
        return RunningPlatform::Windows;
    return RunningPlatform::Linux;
}
} // namespace

int main(int argc, char *argv[])
{
    // Set up as sorin-reader is: the same renderer, frame timing and session bus.
    ProcessSetup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    ProcessSetup::afterApplication();
    QCommandLineParser parser;
    parser.addOption({u"running-platform"_s, u"The platform the interface behaves as."_s,
                      u"name"_s, u"linux"_s});
    parser.process(app);

    QQmlApplicationEngine engine;
    auto *services = new PlatformServices(nullptr);
    services->setRunningPlatform(platformNamed(parser.value(u"running-platform"_s)));
    services->setAppearance(createSystemAppearance());
    services->setFileDialog(new DialogProgramFileDialog);
    services->setPermissionService(new DocumentPickerPermissionService);
    services->setDebugLog(new StandardDebugLog);
    PlatformServices::install(&engine, services);
    registerPdfRasteriser(engine);

    QQuickWindow *window = appMain(engine);
    if (!window)
        return EXIT_FAILURE;
    window->resize(ProcessSetup::kWindowSize);
    window->show();
    // Take the keyboard as a newly started program does, also where no window manager hands it on.
    window->requestActivate();
    return QApplication::exec();
}
