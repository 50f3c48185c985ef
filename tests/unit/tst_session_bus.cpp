// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether the program has a session bus, and that without one it asks D-Bus not to launch one.

#include "platform/session_bus.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using sorin::SessionBus;

class TestSessionBus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_withBus; ///< a runtime folder with the bus's socket (a file will do)
    QTemporaryDir m_withoutBus; ///< one without

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_withBus.isValid() && m_withoutBus.isValid());
        QFile socket(m_withBus.filePath(u"bus"_s));
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }

    void configured_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("runtime"); // 0 unset, 1 without the socket, 2 with it
        QTest::addColumn<bool>("configured");

        QTest::newRow("an address") << QByteArray("unix:path=/run/user/1000/bus") << 0 << true;
        QTest::newRow("the usual socket") << QByteArray() << 2 << true;
        QTest::newRow("a runtime folder without it") << QByteArray() << 1 << false;
        QTest::newRow("nothing") << QByteArray() << 0 << false;
        QTest::newRow("the address that names no bus") << QByteArray("disabled:") << 2 << false;
    }
    void configured()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, runtime);
        QFETCH(bool, configured);
        const QString runtimeDir = runtime == 0   ? QString()
                                   : runtime == 1 ? m_withoutBus.path()
                                                  : m_withBus.path();
        QCOMPARE(SessionBus::configured(address, runtimeDir), configured);
    }

    // Without a bus, the process's D-Bus is told there is none; a bus that is there is left alone.
    void forgoesLaunchingOnlyWithoutABus_data()
    {
        QTest::addColumn<bool>("busThere");
        QTest::newRow("no bus") << false;
        QTest::newRow("a bus") << true;
    }
    void forgoesLaunchingOnlyWithoutABus()
    {
        QFETCH(bool, busThere);
        const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", (busThere ? m_withBus : m_withoutBus).path().toLocal8Bit());

        QCOMPARE(SessionBus::forgoLaunching(), !busThere);
        QCOMPARE(SessionBus::configured(), busThere);
        QCOMPARE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), !busThere);
        // Once is enough: a second call changes nothing.
        QVERIFY(!SessionBus::forgoLaunching());

        qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        if (savedAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_session_bus.moc"
