// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/system_appearance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;

// A session bus of the test's own, without service activation, so that no real portal is started
// for a name that the test has not registered.
constexpr char busConfig[] =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:tmpdir=/tmp</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";

// Puts a value into one D-Bus variant layer; calling it twice nests two layers.
QVariant wrapped(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

/// A desktop portal's settings interface that answers the colour-scheme and reduced-motion
/// settings as the real one does (a variant in a variant) and announces changes; an older portal
/// has no reduced-motion setting (reducedMotion -1). Lives in its own thread so that a caller
/// that blocks on its answer gets one.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(uint scheme, int reducedMotion = -1)
        : m_scheme(scheme), m_reducedMotion(reducedMotion)
    { }

    // Stores the new value before announcing it, so that a Read after the signal agrees with it.
    // Namespaces and keys the portal does not keep are only announced, which lets a test send
    // unrelated settings.
    void change(const QDBusConnection &bus, const QString &settingNamespace, const QString &key,
                uint value)
    {
        if (settingNamespace == u"org.freedesktop.appearance" && key == u"color-scheme")
            m_scheme = value;
        if (settingNamespace == u"org.freedesktop.appearance" && key == u"reduced-motion")
            m_reducedMotion = int(value);
        // The message is built by hand, as the class declares no such signal, and is sent straight
        // from the calling thread.
        QDBusMessage signal =
                QDBusMessage::createSignal(portalPath, settingsInterface, u"SettingChanged"_s);
        // The signal carries the value in a single variant, whereas Read answers with two layers,
        // so a client meets both depths.
        signal << settingNamespace << key << wrapped(value);
        QDBusConnection(bus).send(signal);
    }

public Q_SLOTS:
    // The slot's name is the D-Bus method name, hence the capital letter; renaming it would change
    // the exported interface.
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        // The cast loads the plain number out of the atomic before it is put into a QVariant.
        if (settingNamespace == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(wrapped(uint(m_scheme)));
        if (settingNamespace == u"org.freedesktop.appearance" && key == u"reduced-motion"
            && m_reducedMotion >= 0)
            return QDBusVariant(wrapped(uint(m_reducedMotion)));
        // After an error reply Qt D-Bus ignores the slot's return value, so the empty variant
        // below is never sent.
        sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                       u"Requested setting not found"_s);
        return {};
    }

private:
    // Both values are atomic because change() writes them from the test's thread while Read runs
    // in the portal's thread.
    std::atomic<uint> m_scheme;
    // Signed, unlike the scheme, so that -1 can stand for a portal without the setting.
    std::atomic<int> m_reducedMotion;
};

// Changes only the window colour and keeps the other roles of the current palette. It applies to
// the whole application, so cleanup() has to undo it.
void setPaletteDark(bool dark)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x30, 0x30, 0x30) : QColor(0xEF, 0xEF, 0xEF));
    QGuiApplication::setPalette(palette);
}

} // namespace

// One bus daemon and one portal thread serve the whole run, while a portal exists only in the
// tests that call startPortal() and is taken down after each of them.
class TestSystemAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void colorSchemeValues_data();
    void colorSchemeValues();
    void paletteDecidesWithoutPortal();
    void portalAnswerAtStart_data();
    void portalAnswerAtStart();
    void portalChangesAreFollowed();
    void busWithoutPortalFallsBackToPalette();
    void reducedMotionAtStart_data();
    void reducedMotionAtStart();
    void reducedMotionChangesAreFollowed();

private:
    /// A private bus with a fake portal on it, answering `scheme` and `reducedMotion` (none: -1).
    void startPortal(uint scheme, int reducedMotion = -1);
    QDBusConnection clientConnection();

    QTemporaryDir m_busDir;
    QProcess m_busDaemon;
    QString m_busAddress;
    QPalette m_originalPalette;
    QThread m_portalThread;
    // Null in tests that start no portal, which is how cleanup() knows whether there is something
    // to take off the bus.
    std::unique_ptr<FakePortal> m_portal;
    int m_connections = 0;
};

void TestSystemAppearance::initTestCase()
{
    // Saved before any test changes it; cleanup() puts it back.
    m_originalPalette = QGuiApplication::palette();
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    QVERIFY2(!daemon.isEmpty(),
             "dbus-daemon (Debian package dbus-daemon) is needed for the portal tests");
    QVERIFY(m_busDir.isValid());
    QFile config(m_busDir.filePath(u"bus.conf"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(busConfig);
    config.close();
    // Without forking, the daemon stays the direct child that cleanupTestCase() can kill. It
    // prints the address it listens on to its standard output.
    m_busDaemon.start(daemon, {u"--config-file="_s + config.fileName(), u"--nofork"_s,
                               u"--nopidfile"_s, u"--print-address"_s});
    QVERIFY(m_busDaemon.waitForStarted());
    // Waits for a complete line, so that the address is not read in part.
    QTRY_VERIFY(m_busDaemon.canReadLine());
    m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    QVERIFY(!m_busAddress.isEmpty());
    // The thread runs QThread's default event loop, which delivers the D-Bus calls to the portal's
    // slots.
    m_portalThread.start();
}

void TestSystemAppearance::cleanupTestCase()
{
    m_portalThread.quit();
    // A QThread must not be destroyed while it is still running, so the end of its event loop is
    // awaited.
    m_portalThread.wait();
    m_busDaemon.kill();
    m_busDaemon.waitForFinished();
}

// Runs after each test function, failed ones included, so the next test starts with no portal and
// the original palette.
void TestSystemAppearance::cleanup()
{
    if (m_portal) {
        // Looks up the connection that startPortal() opened under this name; it does not open
        // another.
        QDBusConnection bus(u"portal"_s);
        bus.unregisterObject(portalPath);
        bus.unregisterService(portalService);
        QDBusConnection::disconnectFromBus(u"portal"_s);
        // Deleted last, after the object has been unregistered and the connection closed.
        m_portal.reset();
    }
    QGuiApplication::setPalette(m_originalPalette);
}

void TestSystemAppearance::startPortal(uint scheme, int reducedMotion)
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, u"portal"_s);
    QVERIFY(bus.isConnected());
    m_portal = std::make_unique<FakePortal>(scheme, reducedMotion);
    // Moved before it is registered, so that calls are handled in the portal's thread from the
    // first one on.
    m_portal->moveToThread(&m_portalThread);
    QVERIFY(bus.registerObject(portalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
    // The service name is claimed after the object is in place, so a client that finds the name
    // also finds the settings.
    QVERIFY(bus.registerService(portalService));
}

QDBusConnection TestSystemAppearance::clientConnection()
{
    // connectToBus returns the existing connection when a name is already in use, so the counter
    // gives each client one of its own: client-1, client-2 and so on.
    QDBusConnection bus =
            QDBusConnection::connectToBus(m_busAddress, u"client-%1"_s.arg(++m_connections));
    // QVERIFY returns without a value when it fails, which this function's return type does not
    // allow; the lambda gives it a void function to leave.
    [&] { QVERIFY(bus.isConnected()); }();
    return bus;
}

void TestSystemAppearance::colorSchemeValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected"); // -1 none, 0 light, 1 dark
    QTest::newRow("prefers dark") << QVariant(uint(1)) << 1;
    QTest::newRow("prefers light") << QVariant(uint(2)) << 0;
    QTest::newRow("no preference") << QVariant(uint(0)) << -1;
    QTest::newRow("unknown value") << QVariant(uint(7)) << -1;
    // Nested variants are unwrapped down to the number, however many of the two layers are
    // present.
    QTest::newRow("dark in a variant in a variant") << wrapped(wrapped(uint(1))) << 1;
    QTest::newRow("light in a variant") << wrapped(uint(2)) << 0;
    QTest::newRow("not a number") << QVariant(u"dark"_s) << -1;
    QTest::newRow("nothing") << QVariant() << -1;
}

void TestSystemAppearance::colorSchemeValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    const std::optional<bool> dark = SystemAppearance::darkFromColorScheme(value);
    // Folds the optional into one number: no value becomes -1, false 0 and true 1.
    QCOMPARE(dark.has_value() ? int(*dark) : -1, expected);
}

void TestSystemAppearance::paletteDecidesWithoutPortal()
{
    setPaletteDark(false);
    SystemAppearance appearance;
    QCOMPARE(appearance.isDark(), false);
    QSignalSpy changed(&appearance, &Appearance::isDarkChanged);

    setPaletteDark(true);
    // Checked without running the event loop, so the change has to be announced during the
    // setPalette call.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(appearance.isDark(), true);
    // The palette is dark already, so isDark stays the same and the count stays at 1.
    setPaletteDark(true);
    QCOMPARE(changed.count(), 1);
    setPaletteDark(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(appearance.isDark(), false);
}

void TestSystemAppearance::portalAnswerAtStart_data()
{
    QTest::addColumn<uint>("scheme");
    QTest::addColumn<bool>("paletteDark");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefers dark, light palette") << 1u << false << true;
    QTest::newRow("prefers light, dark palette") << 2u << true << false;
    // Scheme 0 is an answer without a preference, so in this row and the next the palette decides.
    QTest::newRow("no preference, dark palette") << 0u << true << true;
    QTest::newRow("no preference, light palette") << 0u << false << false;
}

// The portal's first answer is there when the appearance is created, so that the first frame
// already has the right theme.
void TestSystemAppearance::portalAnswerAtStart()
{
    QFETCH(uint, scheme);
    QFETCH(bool, paletteDark);
    QFETCH(bool, dark);
    setPaletteDark(paletteDark);
    // Palette and portal are both set up before the appearance is created, since the result is
    // compared right after construction with no waiting.
    startPortal(scheme);
    SystemAppearance appearance(clientConnection());
    QCOMPARE(appearance.isDark(), dark);
}

void TestSystemAppearance::portalChangesAreFollowed()
{
    setPaletteDark(false);
    startPortal(2);
    // Has to follow startPortal(), which creates the connection of this name.
    const QDBusConnection portalBus(u"portal"_s);
    SystemAppearance appearance(clientConnection());
    QCOMPARE(appearance.isDark(), false);
    QSignalSpy changed(&appearance, &Appearance::isDarkChanged);

    m_portal->change(portalBus, u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    // The signal crosses the bus, so the event loop has to run before it arrives.
    QVERIFY(changed.wait());
    QCOMPARE(appearance.isDark(), true);

    // The portal's answer outranks the palette.
    setPaletteDark(false);
    QCOMPARE(appearance.isDark(), true);

    // Other settings are not the appearance; a later change still arrives after them.
    m_portal->change(portalBus, u"org.freedesktop.appearance"_s, u"accent-color"_s, 2);
    m_portal->change(portalBus, u"org.gnome.desktop.interface"_s, u"color-scheme"_s, 2);
    m_portal->change(portalBus, u"org.freedesktop.appearance"_s, u"color-scheme"_s, 0);
    // No preference: the (light) palette decides again.
    QVERIFY(changed.wait());
    // One change to dark by scheme 1, and one back to light when scheme 0 hands the decision to
    // the light palette.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(appearance.isDark(), false);
    // No preference is kept as no answer at all, not as light.
    QCOMPARE(appearance.portalDark(), std::nullopt);
}

void TestSystemAppearance::busWithoutPortalFallsBackToPalette()
{
    setPaletteDark(true);
    // The bus is running, but nothing owns the portal's name on it and nothing can be activated
    // for it, so there is no answer to read.
    SystemAppearance appearance(clientConnection());
    QCOMPARE(appearance.portalDark(), std::nullopt);
    QCOMPARE(appearance.isDark(), true);
    // Palette changes must still be followed after the portal could not be read.
    setPaletteDark(false);
    QCOMPARE(appearance.isDark(), false);
}

void TestSystemAppearance::reducedMotionAtStart_data()
{
    QTest::addColumn<int>("setting"); // -1: a portal without the setting
    QTest::addColumn<bool>("reduced");
    QTest::newRow("reduce") << 1 << true;
    QTest::newRow("no preference") << 0 << false;
    // Only 1 asks for reduced motion; other numbers count as no preference.
    QTest::newRow("unknown value") << 2 << false;
    // Here the portal replies with an error instead of a value, which must read as not reduced.
    QTest::newRow("portal without the setting") << -1 << false;
}

void TestSystemAppearance::reducedMotionAtStart()
{
    QFETCH(int, setting);
    QFETCH(bool, reduced);
    // The scheme is 1 in every row, so the last check expects dark even where reading the motion
    // setting fails.
    startPortal(1, setting);
    SystemAppearance appearance(clientConnection());
    QCOMPARE(appearance.reducedMotion(), reduced);
    // The colour scheme is read as before.
    QCOMPARE(appearance.isDark(), true);
}

void TestSystemAppearance::reducedMotionChangesAreFollowed()
{
    startPortal(2, 0);
    const QDBusConnection portalBus(u"portal"_s);
    SystemAppearance appearance(clientConnection());
    QCOMPARE(appearance.reducedMotion(), false);
    QSignalSpy changed(&appearance, &Appearance::reducedMotionChanged);
    // Watches the other property, to show that motion changes leave the colour scheme alone.
    QSignalSpy darkChanged(&appearance, &Appearance::isDarkChanged);

    m_portal->change(portalBus, u"org.freedesktop.appearance"_s, u"reduced-motion"_s, 1);
    QVERIFY(changed.wait());
    QCOMPARE(appearance.reducedMotion(), true);
    // The same key in another namespace is not this setting; a later change still arrives.
    m_portal->change(portalBus, u"org.gnome.desktop.interface"_s, u"reduced-motion"_s, 0);
    m_portal->change(portalBus, u"org.freedesktop.appearance"_s, u"reduced-motion"_s, 0);
    QVERIFY(changed.wait());
    // The setting went from 0 to 1 and back to 0, one signal for each step.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(appearance.reducedMotion(), false);
    QCOMPARE(darkChanged.count(), 0);
}

// Palettes belong to the GUI application, so a core application would not be enough here.
QTEST_MAIN(TestSystemAppearance)
#include "tst_system_appearance.moc"
