// SPDX-License-Identifier: AGPL-3.0-or-later
// Books locked by a password, in the whole interface: the password dialog asks, a wrong password
// is said so and asked again, the right one shows page 1, Cancel and Escape go back to the home
// screen with nothing open, and the password is never in a log line or in a render child's
// command line or environment.

#include "app/reader_fixture.h"

#include "children/pdf_render_children.h"
#include "queue/pdf_rasteriser.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

/// Every message the process logged through Qt while the tests ran.
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QString lockedBook(const QString &name)
{
    return qEnvironmentVariable("SORIN_TEST_DATA") + u"/password/"_s + name;
}

enum class Ending { Opens, Cancel, Escape };

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestPasswordScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(recordMessage); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }
    void unlock_data();
    void unlock();
    void lockedAfterItsScreenIsShown_data();
    void lockedAfterItsScreenIsShown();

private:
    static QObject *dialog(const Reader &reader)
    {
        return reader.find<QObject>(u"passwordDialog"_s);
    }
    static bool dialogShown(const Reader &reader)
    {
        QObject *found = dialog(reader);
        return found && found->property("opened").toBool();
    }
    static void type(const Reader &reader, const QString &text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, reader.window, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    /// Whether any of `secrets` is in a child's command line or environment.
    static bool inAChildsStartUp(const Reader &reader, const QStringList &secrets)
    {
        const auto children = PdfRasteriser::of(reader.engine.get())->renderChildren();
        for (pid_t pid : children->processIds()) {
            for (const char *part : {"cmdline", "environ"}) {
                QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(part)));
                if (!file.open(QIODevice::ReadOnly))
                    continue; // it ended meanwhile
                const QByteArray bytes = file.readAll();
                for (const QString &secret : secrets) {
                    if (bytes.contains(secret.toUtf8()))
                        return true;
                }
            }
        }
        return false;
    }
};

void TestPasswordScene::unlock_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("passwords"); // typed one after the other
    QTest::addColumn<Ending>("ending"); // after the last

    QTest::newRow("AES-256") << u"aes256.pdf"_s << QStringList{u"hidden-秘密"_s} << Ending::Opens;
    QTest::newRow("AES-256, wrong then right")
            << u"aes256.pdf"_s << QStringList{u"hidden-secret"_s, u"hidden-秘密"_s}
            << Ending::Opens;
    QTest::newRow("RC4 128") << u"rc4-128.pdf"_s << QStringList{u"rc4-secret"_s} << Ending::Opens;
    QTest::newRow("RC4 128, empty and wrong then right")
            << u"rc4-128.pdf"_s << QStringList{QString(), u"rc4-secreT"_s, u"rc4-secret"_s}
            << Ending::Opens;
    QTest::newRow("RC4 128, the owner's password")
            << u"rc4-128.pdf"_s << QStringList{u"owner-128"_s} << Ending::Opens;
    QTest::newRow("cancel after a wrong one")
            << u"aes256.pdf"_s << QStringList{u"guess-one"_s} << Ending::Cancel;
    QTest::newRow("escape at once") << u"aes256.pdf"_s << QStringList{} << Ending::Escape;
    QTest::newRow("owner password only: no dialog")
            << u"owner-only.pdf"_s << QStringList{} << Ending::Opens;
}

void TestPasswordScene::unlock()
{
    QFETCH(QString, name);
    QFETCH(QStringList, passwords);
    QFETCH(Ending, ending);

    g_messages.clear();
    Reader reader(RunningPlatform::Linux, QSize(800, 600), lockedBook(name));
    QVERIFY(reader.window);
    QVERIFY(QTest::qWaitForWindowExposed(reader.window));
    // The book is found locked before its screen would be shown, however slow the machine: the
    // screen shown first is lockedAfterItsScreenIsShown's case.
    reader.root()
            ->property("readerLauncher")
            .value<QObject *>()
            ->setProperty("showWithinMs", 60000);
    reader.tapHome();

    if (passwords.isEmpty() && ending == Ending::Opens) {
        QTRY_VERIFY_WITH_TIMEOUT(reader.pageShown(1), 10000);
        QVERIFY(!dialog(reader));
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(dialogShown(reader), 10000);
    QCOMPARE(reader.find<QObject>(u"passwordTitle"_s)->property("text").toString(), name);
    QQuickItem *field = reader.find(u"passwordField"_s);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password
    QVERIFY(!reader.find(u"wrongPasswordMessage"_s)->isVisible());
    QCOMPARE(reader.depth(), 1); // the reader is not shown behind it
    QObject *launcher = reader.root()->property("readerLauncher").value<QObject *>();

    for (qsizetype i = 0; i < passwords.size(); ++i) {
        type(reader, passwords[i]);
        if (!passwords[i].isEmpty())
            QVERIFY(!field->property("displayText").toString().contains(passwords[i]));
        QTest::keyClick(reader.window, Qt::Key_Return);
        // The field gives its text up at once.
        QCOMPARE(field->property("text").toString(), QString());
        const bool last = i == passwords.size() - 1;
        if (last && ending == Ending::Opens)
            break;
        // Tried, and refused: the dialog says so and takes the next.
        QTRY_VERIFY_WITH_TIMEOUT(!launcher->property("checkingPassword").toBool(), 10000);
        QVERIFY(reader.find(u"wrongPasswordMessage"_s)->isVisible());
        QVERIFY(dialogShown(reader));
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(!reader.readerScreen());
    }

    switch (ending) {
    case Ending::Opens:
        QTRY_VERIFY_WITH_TIMEOUT(reader.pageShown(1), 10000);
        QTRY_VERIFY(!dialog(reader)->property("visible").toBool());
        QCOMPARE(reader.state()->totalPages(), 2);
        break;
    case Ending::Cancel:
        reader.click(u"passwordCancel"_s);
        break;
    case Ending::Escape:
        QTest::keyClick(reader.window, Qt::Key_Escape);
        break;
    }
    if (ending != Ending::Opens) {
        // Back on the home screen, with nothing open and nothing said: a new pick asks afresh.
        QTRY_VERIFY(!dialog(reader)->property("visible").toBool());
        QCOMPARE(reader.depth(), 1);
        QVERIFY(!reader.openFailedShown());
        QCOMPARE(launcher->property("lockedName").toString(), QString());
        reader.tapHome();
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(reader), 10000);
        QVERIFY(!reader.find(u"wrongPasswordMessage"_s)->isVisible());
    }

    // The password went to the children that opened the book and nowhere else (those that were
    // given a wrong one have ended).
    QStringList secrets;
    for (const QString &password : passwords) {
        if (!password.isEmpty())
            secrets.append(password);
    }
    for (const QString &secret : secrets) {
        for (const QString &line : std::as_const(reader.log->lines))
            QVERIFY2(!line.contains(secret), qPrintable(line));
        for (const QString &line : std::as_const(g_messages))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    if (ending == Ending::Opens)
        QVERIFY(!PdfRasteriser::of(reader.engine.get())->renderChildren()->processIds().empty());
    QVERIFY(!inAChildsStartUp(reader, secrets));
}

void TestPasswordScene::lockedAfterItsScreenIsShown_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("password given") << false;
    QTest::newRow("cancelled") << true;
}

// A book whose screen is shown before it is found locked (its opening took longer than the
// launcher waits, or its changed file needs another password): the dialog asks over the reader,
// the password shows page 1 in that screen, and Cancel leaves it for the home screen.
void TestPasswordScene::lockedAfterItsScreenIsShown()
{
    QFETCH(bool, cancel);
    Reader reader(RunningPlatform::Linux, QSize(800, 600), lockedBook(u"rc4-128.pdf"_s));
    QVERIFY(QTest::qWaitForWindowExposed(reader.window));
    QObject *launcher = reader.root()->property("readerLauncher").value<QObject *>();
    launcher->setProperty("showWithinMs", 0);
    reader.tapHome();
    QTRY_VERIFY_WITH_TIMEOUT(dialogShown(reader), 10000);
    QCOMPARE(reader.depth(), 2);
    QTRY_VERIFY(reader.find(u"passwordField"_s)->hasActiveFocus());
    if (cancel) {
        QTest::keyClick(reader.window, Qt::Key_Escape);
        QTRY_COMPARE(reader.depth(), 1);
        QVERIFY(!reader.openFailedShown());
        return;
    }
    type(reader, u"rc4-secret"_s);
    QTest::keyClick(reader.window, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(reader.pageShown(1), 10000);
    QVERIFY(!dialog(reader)->property("visible").toBool());
    QCOMPARE(reader.depth(), 2);
    QCOMPARE(reader.state()->totalPages(), 2);
}

QTEST_MAIN(TestPasswordScene)
#include "tst_password_scene.moc"
