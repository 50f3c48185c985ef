// SPDX-License-Identifier: AGPL-3.0-or-later
// The home screen's layout numbers and its file choice, with fake platform services and fake
// dialog programs put first on PATH.

#include "app/fake_platform.h"
#include "platform/dialog_program_file_dialog.h"
#include "platform/platform_services.h"
#include "screens/home_screen.h"

#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

// Drives the home screen's state object without any QML screen, setting its size and platform or
// calling pickFiles() and then watching its openReader and showMessage signals. On phones a pick
// first asks for permission and opens the dialog only when it is granted; on desktops it goes
// straight to the dialog. The answer then opens a reader, shows a message or does nothing. Some
// tests answer through in-process fakes that reply from the event loop, others through shell
// scripts run as real dialog programs, found through a PATH that is replaced before and restored
// after each row.
class TestHomeScreen : public QObject
{
    Q_OBJECT

private:
    // One engine with its own services and state, so that no test sees another's platform, dialog
    // or pick in progress. The platform is set and the services are installed before the state is
    // built.
    struct Fixture
    {
        QQmlEngine engine;
        PlatformServices *services = nullptr;
        MyHomePageState *state = nullptr;
        explicit Fixture(RunningPlatform::Kind platform)
        {
            services = new PlatformServices(nullptr);
            services->setRunningPlatform(platform);
            PlatformServices::install(&engine, services);
            state = new MyHomePageState(&engine);
            // An object made in C++ has no QML context of its own; this gives it one, so that
            // qmlEngine() and qmlContext() work on it as they do for objects QML creates.
            QQmlEngine::setContextForObject(state, engine.rootContext());
        }
    };

    // Shared by the whole run, so scripts left by one row are still there when the next begins;
    // init() removes them.
    QTemporaryDir m_bin;
    QByteArray m_savedPath;

    /// Puts a dialog program called `name` first on PATH that runs `script`.
    void installProgram(const QString &name, const QByteArray &script)
    {
        QFile file(m_bin.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        // Closing flushes the script and gives up the write handle; Linux can refuse to run a file
        // that is still open for writing.
        file.close();
        // The owner's execute bit is needed for the script to be started as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private Q_SLOTS:
    // Runs before every test row, not once per class.
    void init()
    {
        QVERIFY(m_bin.isValid());
        for (const QString &name : DialogProgramFileDialog::programs())
            QFile::remove(m_bin.filePath(name));
        // Saved before it is overwritten; cleanup() puts it back after each row, so the next
        // init() reads the real PATH again and not the fake one.
        m_savedPath = qgetenv("PATH");
        // Only our fake programs: the machine's own zenity must not answer.
        qputenv("PATH", m_bin.path().toLocal8Bit());
    }
    void cleanup() { qputenv("PATH", m_savedPath); }

    void layout_data()
    {
        QTest::addColumn<RunningPlatform::Kind>("platform");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("topSafeInset");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<qreal>("sideInset");
        QTest::addColumn<qreal>("verticalInset");
        QTest::addColumn<qreal>("iconSize");

        // Width equal to height counts as portrait, which brings side insets of 8 and the 96 icon;
        // landscape rows have 0 and 80.
        QTest::newRow("square window is portrait") << RunningPlatform::Linux << QSizeF(600, 600)
                                                   << 0.0 << true << 8.0 << 128.0 << 96.0;
        QTest::newRow("tall phone") << RunningPlatform::Android << QSizeF(390, 844) << 24.0 << true
                                    << 8.0 << 128.0 << 96.0;
        // In landscape the vertical inset is the top safe inset plus 8, here 24 + 8 = 32. The
        // desktop row below has no safe inset and gets 0 + 8 = 8.
        QTest::newRow("landscape phone with status bar")
                << RunningPlatform::Android << QSizeF(844, 390) << 24.0 << false << 0.0 << 32.0
                << 80.0;
        QTest::newRow("landscape desktop") << RunningPlatform::Linux << QSizeF(1280, 800) << 0.0
                                           << false << 0.0 << 8.0 << 80.0;
        // macOS keeps the vertical inset of 128 in landscape too, where Linux drops to 8; only the
        // side inset and the icon change.
        QTest::newRow("landscape macOS") << RunningPlatform::MacOS << QSizeF(1280, 800) << 0.0
                                         << false << 0.0 << 128.0 << 80.0;
        QTest::newRow("portrait macOS") << RunningPlatform::MacOS << QSizeF(700, 900) << 0.0 << true
                                        << 8.0 << 128.0 << 96.0;
    }
    void layout()
    {
        QFETCH(RunningPlatform::Kind, platform);
        QFETCH(QSizeF, size);
        QFETCH(qreal, topSafeInset);
        Fixture f(platform);
        f.state->setWidth(size.width());
        f.state->setHeight(size.height());
        f.state->setTopSafeInset(topSafeInset);
        // QTEST reads the expected value from the named column itself, which is why these four
        // columns are not fetched above.
        QTEST(f.state->portrait(), "portrait");
        QTEST(f.state->horizontalInset(), "sideInset");
        QTEST(f.state->verticalInset(), "verticalInset");
        QTEST(f.state->iconSize(), "iconSize");
    }

    void resizingAcrossTheSquareSwitchesLayout()
    {
        Fixture f(RunningPlatform::Linux);
        QSignalSpy changed(f.state, &MyHomePageState::layoutChanged);
        f.state->setWidth(800);
        // One unit decides the layout: 801 high against 800 wide is portrait, and widening to 802
        // below makes it landscape.
        f.state->setHeight(801);
        QVERIFY(f.state->portrait());
        f.state->setWidth(802);
        QVERIFY(!f.state->portrait());
        QCOMPARE(f.state->iconSize(), 80.0);
        // One signal for each of the three setter calls, including the first, which sets a width
        // before there is a height.
        QCOMPARE(changed.count(), 3);
    }

    void dialogPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expectedPath"); // empty: the reader does not open
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedMessage"); // empty: no message

        QTest::newRow("zenity prints a path") << u"zenity"_s << QByteArray("echo /books/vol1.pdf")
                                              << u"/books/vol1.pdf"_s << u"vol1.pdf"_s << QString();
        // The doubled backslash reaches the shell as \n, so printf ends the path with a newline.
        // The two spaces in the name have to survive unchanged.
        QTest::newRow("spaces and non-ASCII")
                << u"zenity"_s << QByteArray("printf '%s\\n' '/home/読者/My Manga  vol 2.pdf'")
                << u"/home/読者/My Manga  vol 2.pdf"_s << u"My Manga  vol 2.pdf"_s << QString();
        // With no folder in the path, the name is the whole path, dash included.
        QTest::newRow("leading dash") << u"zenity"_s << QByteArray("echo '-rf.pdf'") << u"-rf.pdf"_s
                                      << u"-rf.pdf"_s << QString();
        // The script prints a path only if its first argument is --getopenfilename. Called in any
        // other way it prints nothing and exits with 1, like a cancel, and the row fails.
        QTest::newRow("kdialog") << u"kdialog"_s
                                 << QByteArray("test \"$1\" = --getopenfilename && echo /k/a.pdf")
                                 << u"/k/a.pdf"_s << u"a.pdf"_s << QString();
        QTest::newRow("qarma is preferred") << u"qarma"_s << QByteArray("echo /q/b.pdf")
                                            << u"/q/b.pdf"_s << u"b.pdf"_s << QString();
        // Exit status 1 means the user cancelled: no reader and no message. The next row's status
        // 5 is a failure, and what the program wrote to its error output ends up in the message.
        QTest::newRow("cancel") << u"zenity"_s << QByteArray("exit 1") << QString() << QString()
                                << QString();
        QTest::newRow("fails with a message")
                << u"zenity"_s << QByteArray("echo 'cannot open display' >&2; exit 5") << QString()
                << QString() << u"The file dialog failed (exit status 5): cannot open display"_s;
        // The dialog chooses one file: a newline inside what it printed is part of that file's name.
        QTest::newRow("newline inside the name")
                << u"zenity"_s << QByteArray("printf '/books/two\\nlines.pdf\\n'")
                << u"/books/two\nlines.pdf"_s << u"two\nlines.pdf"_s << QString();
        // Two newlines are printed and just the last is dropped, so the one that belongs to the
        // name stays in both path and name.
        QTest::newRow("name ending in a newline")
                << u"zenity"_s << QByteArray("printf '/books/end.pdf\\n\\n'")
                << u"/books/end.pdf\n"_s << u"end.pdf\n"_s << QString();
        // A lone newline leaves an empty path once it is dropped, so this ends in the same message
        // as printing nothing at all.
        QTest::newRow("only the final newline")
                << u"zenity"_s << QByteArray("echo") << QString() << QString()
                << u"The file dialog returned no file."_s;
        QTest::newRow("nothing printed but success")
                << u"zenity"_s << QByteArray("exit 0") << QString() << QString()
                << u"The file dialog returned no file."_s;
        // The shell kills itself with a signal, so the process ends as a crash and has no exit
        // status to report.
        QTest::newRow("crash") << u"zenity"_s << QByteArray("kill -SEGV $$") << QString()
                               << QString() << u"The file dialog stopped unexpectedly."_s;
    }
    void dialogPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, script);
        QFETCH(QString, expectedPath);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedMessage);
        // The shell of the scripts lives outside the fake bin folder.
        qputenv("PATH", m_bin.path().toLocal8Bit() + ":/usr/bin:/bin");
        // If the wrong program were chosen, the reader would open /wrong.pdf and the path
        // comparison below would fail.
        if (program != u"zenity") // the machine's own zenity must lose to the preferred programs
            installProgram(u"zenity"_s, "echo /wrong.pdf");
        installProgram(program, script);

        Fixture f(RunningPlatform::Linux);
        f.services->setFileDialog(new DialogProgramFileDialog);
        // Both spies are connected before the pick, because a message can be emitted while
        // pickFiles() is still running.
        QSignalSpy opened(f.state, &MyHomePageState::openReader);
        QSignalSpy messages(f.state, &MyHomePageState::showMessage);
        f.state->pickFiles();
        // The answer has been handled once the dialog program has ended and is gone.
        QTRY_VERIFY(f.services->fileDialog()->findChildren<QProcess *>().isEmpty());
        if (expectedPath.isEmpty()) {
            QCOMPARE(opened.count(), 0);
        } else {
            QCOMPARE(opened.count(), 1);
            QCOMPARE(opened.at(0).at(0).toString(), expectedPath);
            QCOMPARE(opened.at(0).at(1).toString(), expectedName);
            // The third argument asks for the spread reader, which Linux does not use.
            QCOMPARE(opened.at(0).at(2).toBool(), false);
        }
        if (expectedMessage.isEmpty()) {
            QCOMPARE(messages.count(), 0);
        } else {
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), expectedMessage);
        }
    }

    void noDialogProgramShowsAClearMessage()
    {
        // No script is installed here and PATH holds just the emptied folder, so no dialog program
        // can be found.
        Fixture f(RunningPlatform::Linux);
        f.services->setFileDialog(new DialogProgramFileDialog);
        QSignalSpy messages(f.state, &MyHomePageState::showMessage);
        f.state->pickFiles();
        // Compared without waiting: with nothing to start, the message comes before pickFiles()
        // returns.
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.at(0).at(0).toString().contains(u"zenity"_s));
        // The failed attempt has ended: the next tap tries again.
        QVERIFY(!f.state->picking());
        f.state->pickFiles();
        QCOMPARE(messages.count(), 2);
    }

    // Taps and keys while the permission request or the dialog is open, or while the picked book
    // opens, start nothing: one dialog at a time, and one book.
    void onePickAtATime_data()
    {
        QTest::addColumn<RunningPlatform::Kind>("platform");
        QTest::addColumn<bool>("readerBusy");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("dialogsOpened");

        QTest::newRow("dialog open") << RunningPlatform::Linux << false << 0 << 1;
        // Four taps lead to one request and, once it is granted, one dialog; the taps made while
        // the request is open are dropped, not queued.
        QTest::newRow("permission request open") << RunningPlatform::Android << false << 1 << 1;
        QTest::newRow("a book opening or open") << RunningPlatform::Linux << true << 0 << 0;
    }
    void onePickAtATime()
    {
        QFETCH(RunningPlatform::Kind, platform);
        QFETCH(bool, readerBusy);
        Fixture f(platform);
        auto *dialog = new FakeFileDialog;
        auto *permissions = new FakePermissionService;
        dialog->answer = FilePick{FilePick::Picked, u"/b/one.pdf"_s, u"one.pdf"_s, {}};
        f.services->setFileDialog(dialog);
        f.services->setPermissionService(permissions);
        QSignalSpy opened(f.state, &MyHomePageState::openReader);
        f.state->setReaderBusy(readerBusy);
        // The fakes answer from the event loop: these taps all come while the first is open.
        for (int tap = 0; tap < 4; ++tap)
            f.state->pickFiles();
        // A pick counts as under way as soon as pickFiles() returns, before any fake has answered.
        // With a busy reader the taps are refused, so it stays false.
        QCOMPARE(f.state->picking(), !readerBusy);
        // The permission reply is awaited first because it is what opens the dialog on a phone.
        // Waiting for the dialog alone would pass at once with 0 replies to 0 dialogs.
        QTRY_COMPARE(permissions->replied, permissions->asked);
        QTRY_COMPARE(dialog->replied, dialog->opened);
        QTEST(permissions->asked, "asked");
        QTEST(dialog->opened, "dialogsOpened");
        // Each dialog leads to one opened reader: 1 and 1 in the first two rows, 0 and 0 when the
        // reader is busy.
        QCOMPARE(opened.count(), dialog->opened);
        QVERIFY(!f.state->picking());

        // Once the book has gone, a tap starts afresh.
        f.state->setReaderBusy(false);
        // The count so far is 0 in the busy row and 1 in the others, so the new dialog is measured
        // against it. On Android it opens only after another permission reply, hence the wait.
        const int before = dialog->opened;
        f.state->pickFiles();
        QTRY_COMPARE(dialog->opened, before + 1);
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<RunningPlatform::Kind>("platform");
        // The status travels as a plain int and is cast back to the enum in the test, so the enum
        // need not be a column type.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("readersOpened");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QString>("shownMessage");

        // The same answer opens a different reader by platform: the spread flag is true on macOS
        // and false on Windows.
        QTest::newRow("macOS opens the spread reader")
                << RunningPlatform::MacOS << int(FilePick::Picked) << u"/b/book.pdf"_s << QString()
                << 1 << true << QString();
        QTest::newRow("Windows opens the touch reader")
                << RunningPlatform::Windows << int(FilePick::Picked) << u"C:/b/book.pdf"_s
                << QString() << 1 << false << QString();
        // A picked status alone is not enough: with an empty path no reader opens, and no message
        // appears either.
        QTest::newRow("a result without a path does nothing")
                << RunningPlatform::Linux << int(FilePick::Picked) << QString() << QString() << 0
                << false << QString();
        // A platform error gets the words "Unsupported operation" before its text, while the other
        // error below is shown exactly as given.
        QTest::newRow("platform error")
                << RunningPlatform::IOS << int(FilePick::PlatformError) << QString()
                << u"picker refused"_s << 0 << false << u"Unsupported operation picker refused"_s;
        QTest::newRow("other error") << RunningPlatform::Linux << int(FilePick::Error) << QString()
                                     << u"boom"_s << 0 << false << u"boom"_s;
    }
    void dialogAnswers()
    {
        QFETCH(RunningPlatform::Kind, platform);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, message);
        Fixture f(platform);
        auto *dialog = new FakeFileDialog;
        dialog->answer = FilePick{FilePick::Status(status), path, u"book.pdf"_s, message};
        f.services->setFileDialog(dialog);
        // Needed for the iOS row, where a pick goes through the permission request before the
        // dialog.
        f.services->setPermissionService(new FakePermissionService);
        QSignalSpy opened(f.state, &MyHomePageState::openReader);
        QSignalSpy messages(f.state, &MyHomePageState::showMessage);
        f.state->pickFiles();
        QTRY_COMPARE(dialog->opened, 1);
        QTRY_COMPARE(dialog->replied, 1);
        // The cast matches the column's int type, since QTEST compares values of one type and
        // count() may return a wider one.
        QTEST(int(opened.count()), "readersOpened");
        if (!opened.isEmpty()) {
            QCOMPARE(opened.at(0).at(1).toString(), u"book.pdf"_s);
            QTEST(opened.at(0).at(2).toBool(), "spread");
        }
        QFETCH(QString, shownMessage);
        QCOMPARE(messages.count(), shownMessage.isEmpty() ? 0 : 1);
        if (!shownMessage.isEmpty())
            QCOMPARE(messages.at(0).at(0).toString(), shownMessage);
    }

    void permission_data()
    {
        QTest::addColumn<RunningPlatform::Kind>("platform");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("dialogsOpened");

        // The fake would refuse if asked, so a dialog that opens with 0 requests proves the
        // desktop skips the permission step.
        QTest::newRow("desktop never asks")
                << RunningPlatform::Linux << int(PermissionService::Status::Denied) << 0 << 1;
        QTest::newRow("macOS never asks")
                << RunningPlatform::MacOS << int(PermissionService::Status::Denied) << 0 << 1;
        QTest::newRow("phone granted")
                << RunningPlatform::Android << int(PermissionService::Status::Granted) << 1 << 1;
        QTest::newRow("phone denied")
                << RunningPlatform::Android << int(PermissionService::Status::Denied) << 1 << 0;
        // Limited access is treated as a refusal: just Granted lets the dialog open on a phone.
        QTest::newRow("phone limited")
                << RunningPlatform::IOS << int(PermissionService::Status::Limited) << 1 << 0;
        QTest::newRow("phone permanently denied")
                << RunningPlatform::IOS << int(PermissionService::Status::PermanentlyDenied) << 1
                << 0;
    }
    void permission()
    {
        QFETCH(RunningPlatform::Kind, platform);
        QFETCH(int, answer);
        Fixture f(platform);
        auto *dialog = new FakeFileDialog;
        auto *permissions = new FakePermissionService;
        permissions->answer = PermissionService::Status(answer);
        f.services->setFileDialog(dialog);
        f.services->setPermissionService(permissions);
        QSignalSpy messages(f.state, &MyHomePageState::showMessage);
        f.state->pickFiles();
        // Checked straight after the call: the request has to go out from within pickFiles(), even
        // though its answer comes later.
        QTEST(permissions->asked, "asked");
        // Without a request there is no reply to wait for, and waiting for one would run into the
        // timeout.
        if (permissions->asked)
            QTRY_COMPARE(permissions->replied, 1);
        QTEST(dialog->opened, "dialogsOpened");
        // Lets an opened dialog deliver its answer before the fixture goes; with 0 dialogs it
        // passes at once.
        QTRY_COMPARE(dialog->replied, dialog->opened);
        // Holds for every row: a refused permission ends the pick silently.
        QCOMPARE(messages.count(), 0);
    }

    void noAnswerAfterTheScreenIsGone()
    {
        Fixture f(RunningPlatform::Linux);
        auto *dialog = new FakeFileDialog;
        dialog->answer = FilePick{FilePick::Picked, u"/a.pdf"_s, u"a.pdf"_s, {}};
        f.services->setFileDialog(dialog);
        QSignalSpy opened(f.state, &MyHomePageState::openReader);
        f.state->pickFiles();
        // The answer is still pending here, as the fake replies from the event loop. The state
        // goes first, so the reply finds no receiver and must neither crash nor open a reader.
        // From here on f.state dangles and must not be used.
        delete f.state;
        // Waiting for the reply makes the check below meaningful; without it the count would be 0
        // simply because nothing had been answered yet.
        QTRY_COMPARE(dialog->replied, 1);
        QCOMPARE(opened.count(), 0);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
