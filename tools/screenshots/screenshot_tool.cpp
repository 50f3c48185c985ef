// SPDX-License-Identifier: AGPL-3.0-or-later
// Starts the real interface in a window with chosen platform, appearance and language, optionally
// opens a PDF through a fake file dialog and goes to a page, then saves a screenshot of the
// window. Used under Xvfb to look at the reader as a user sees it, and to make the README's
// pictures (scripts/screenshots).
//
//   sorin-screenshot --out FILE.png [--size 1280x800] [--running-platform linux|macos|windows|android|ios]
//                    [--dark] [--locale ja_JP] [--pdf FILE.pdf] [--page N]
//                    [--dialog goto|invalid|failed] [--message TEXT] [--password TEXT]

#include "app/fake_platform.h"
#include "documents/file_name_bytes.h"
#include "main.h"
#include "pdf_texture.h"
#include "platform/platform_services.h"
#include "providers/pdf_state_provider.h"
#include "widgets/navigation/navigation_bar_state.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

RunningPlatform::Kind platformNamed(const QString &name)
{
    if (name == u"macos")
        return RunningPlatform::MacOS;
    if (name == u"windows")
        return RunningPlatform::Windows;
    if (name == u"android")
        return RunningPlatform::Android;
    if (name == u"ios")
        return RunningPlatform::IOS;
    return RunningPlatform::Linux;
}

/// Whether the window shows what it is going to show: the screens no longer moving, and every
/// page in view drawn, page `page` among them when it is not 0, and the reader's state (which the
/// page indicator shows) at that page. The strip lies at a page a few frames before it publishes
/// it and makes the pages beside it.
bool atRest(QQuickWindow *window, int page, const PdfStateProvider *state)
{
    const auto *navigator = window->findChild<QQuickItem *>(u"navigator"_s);
    if (navigator && navigator->property("busy").toBool())
        return false;
    if (page != 0 && state->currentPage() != page)
        return false;
    bool pageDrawn = page == 0;
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible())
            continue;
        if (const auto *texture = qobject_cast<PdfTexture *>(item)) {
            if (!texture->isReady())
                return false;
            pageDrawn = pageDrawn || texture->pageNumber() == page;
        }
        pending.append(item->childItems());
    }
    return pageDrawn;
}

/// Whether the popup named `name` has opened completely.
bool popupOpened(QQuickWindow *window, const QString &name)
{
    const auto *popup = window->findChild<QObject *>(name);
    return popup && popup->property("opened").toBool();
}

} // namespace

int main(int argc, char *argv[])
{
    // Set up as sorin-reader is, so that the picture is what the program draws.
    ProcessSetup::beforeApplication();
    QApplication app(argc, argv);
    ProcessSetup::afterApplication();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
            {u"out"_s, u"Where to save the PNG."_s, u"file"_s},
            {u"size"_s, u"Window size WxH."_s, u"size"_s, u"1280x800"_s},
            {u"running-platform"_s, u"Running platform."_s, u"name"_s, u"linux"_s},
            {u"dark"_s, u"Dark appearance."_s},
            {u"locale"_s, u"Preferred locale."_s, u"locale"_s, u"en_US"_s},
            {u"pdf"_s, u"Open this PDF."_s, u"file"_s},
            {u"page"_s, u"Go to this page."_s, u"n"_s},
            {u"wait"_s, u"At most this many milliseconds for each step to settle."_s, u"ms"_s,
             u"15000"_s},
            {u"dialog"_s,
             u"Open a dialog: goto (go to page), invalid (invalid page number, over the "
             "go-to-page dialog), failed (open failure)."_s,
             u"name"_s},
            {u"message"_s, u"Show this text in the home screen's message bar."_s, u"text"_s},
            {u"password"_s, u"Type this into the password dialog of a locked PDF, and Enter."_s,
             u"text"_s},
    });
    parser.process(app);

    QQmlApplicationEngine engine;
    auto *services = new PlatformServices(nullptr);
    services->setAppearance(new testing::FixedAppearance(parser.isSet(u"dark"_s)));
    auto *dialog = new testing::FakeFileDialog;
    // The PDF's name as its bytes (the parser's text would lose those that are not UTF-8).
    QString pdf = parser.value(u"pdf"_s);
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--pdf") == 0)
            pdf = FileNameBytes::decode(QByteArray(argv[i + 1]));
    }
    dialog->answer = FilePick{
            FilePick::Picked, QFileInfo(pdf).absoluteFilePath(), QFileInfo(pdf).fileName(), {}};
    services->setFileDialog(dialog);
    services->setPermissionService(new testing::FakePermissionService);
    services->setDebugLog(new testing::RecordingDebugLog);
    const QStringList size = parser.value(u"size"_s).split(u'x');
    StartOptions options;
    options.services = services;
    options.runningPlatform = platformNamed(parser.value(u"running-platform"_s));
    options.preferredLocales = {parser.value(u"locale"_s)};
    options.windowSize = QSize(size.value(0).toInt(), size.value(1).toInt());

    QQuickWindow *window = startReader(engine, options);
    if (!window)
        return 1;
    if (!QTest::qWaitForWindowExposed(window))
        return 2;
    // Each step waits until what it changed is on screen; a step that never settles (a page that
    // cannot be drawn) gives up after `settle` and the picture shows it as it is.
    const int settle = parser.value(u"wait"_s).toInt();
    const PdfStateProvider *state = PdfStateProvider::of(&engine);
    if (!pdf.isEmpty()) {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          QPoint(window->width() / 2, window->height() / 2));
        (void)QTest::qWaitFor(
                [window, state] {
                    return (window->findChild<QQuickItem *>(u"readerScreen"_s)
                            && atRest(window, 1, state))
                           || popupOpened(window, u"passwordDialog"_s);
                },
                settle);
        if (parser.isSet(u"password"_s) && popupOpened(window, u"passwordDialog"_s)) {
            for (QChar c : parser.value(u"password"_s))
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            QTest::keyClick(window, Qt::Key_Return);
            auto *launcher = window->property("readerLauncher").value<QObject *>();
            (void)QTest::qWaitFor(
                    [launcher] { return !launcher->property("checkingPassword").toBool(); },
                    settle);
            // Refused, the dialog stays; taken, the book's first page is drawn.
            (void)QTest::qWaitFor(
                    [window, state] {
                        return popupOpened(window, u"passwordDialog"_s)
                               || (window->findChild<QQuickItem *>(u"readerScreen"_s)
                                   && atRest(window, 1, state));
                    },
                    settle);
        }
        if (parser.isSet(u"page"_s)) {
            auto *reader = window->findChild<QQuickItem *>(u"readerScreen"_s);
            if (reader)
                QMetaObject::invokeMethod(reader, "goToPage",
                                          Q_ARG(QVariant, parser.value(u"page"_s)));
            const int page = parser.value(u"page"_s).toInt();
            (void)QTest::qWaitFor([window, page, state] { return atRest(window, page, state); },
                                  settle);
        }
    }
    const QString dialogName = parser.value(u"dialog"_s);
    if (dialogName == u"goto" || dialogName == u"invalid") {
        if (auto *indicator = window->findChild<QQuickItem *>(u"pageIndicator"_s)) {
            const QPointF centre = indicator->mapToScene(indicator->boundingRect().center());
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
            (void)QTest::qWaitFor([window] { return popupOpened(window, u"goToPageDialog"_s); },
                                  settle);
        }
        if (dialogName == u"invalid") {
            QTest::keyClick(window, Qt::Key_0);
            QTest::keyClick(window, Qt::Key_Return);
            (void)QTest::qWaitFor([window] { return popupOpened(window, u"invalidPageDialog"_s); },
                                  settle);
        }
    } else if (dialogName == u"failed") {
        // The dialog is made the first time it is needed.
        QVariant failed;
        if (QMetaObject::invokeMethod(window, "openFailedDialog", Q_RETURN_ARG(QVariant, failed)))
            QMetaObject::invokeMethod(failed.value<QObject *>(), "open");
        (void)QTest::qWaitFor([window] { return popupOpened(window, u"openFailedDialog"_s); },
                              settle);
    }
    if (parser.isSet(u"message"_s)) {
        if (auto *bar = window->findChild<QObject *>(u"messageBar"_s))
            QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, parser.value(u"message"_s)));
        (void)QTest::qWaitFor([window] { return popupOpened(window, u"messageBar"_s); }, settle);
    }
    // One frame drawn first: a text changed since the last frame is laid out as the window
    // polishes for its next frame, which the grab alone does not wait for.
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    (void)drawn.wait(settle);
    const QImage shot = window->grabWindow();
    return shot.save(parser.value(u"out"_s)) ? 0 : 3;
}
