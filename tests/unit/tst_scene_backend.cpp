// SPDX-License-Identifier: AGPL-3.0-or-later
// The renderer the program picks at start-up: Qt Quick's software renderer where OpenGL would be
// Mesa's software rasteriser, OpenGL wherever a GPU draws, and always what the user asked for.

#include "platform/scene_backend.h"

#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;
using sorin::SceneBackend;

class TestSceneBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prefersSoftware_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("onLinux");
        QTest::addColumn<bool>("renderDevice");
        QTest::addColumn<bool>("softwareGlForced");
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<bool>("software");

        QTest::newRow("X11 without a GPU") << u"xcb"_s << true << false << false << false << true;
        QTest::newRow("Wayland without a GPU")
                << u"wayland"_s << true << false << false << false << true;
        QTest::newRow("X11 with a GPU") << u"xcb"_s << true << true << false << false << false;
        QTest::newRow("GPU, software GL forced")
                << u"xcb"_s << true << true << true << false << true;
        QTest::newRow("no GPU, the user chose")
                << u"xcb"_s << true << false << false << true << false;
        QTest::newRow("offscreen keeps its own")
                << u"offscreen"_s << true << false << false << false << false;
        QTest::newRow("macOS") << u"cocoa"_s << false << false << false << false << false;
        QTest::newRow("Windows") << u"windows"_s << false << false << false << false << false;
    }

    void prefersSoftware()
    {
        QFETCH(QString, platform);
        QFETCH(bool, onLinux);
        QFETCH(bool, renderDevice);
        QFETCH(bool, softwareGlForced);
        QFETCH(bool, userChose);
        QFETCH(bool, software);
        SceneBackend::Conditions c;
        c.platformName = platform;
        c.onLinux = onLinux;
        c.hasRenderDevice = renderDevice;
        c.softwareGlForced = softwareGlForced;
        c.userChose = userChose;
        QCOMPARE(SceneBackend::prefersSoftware(c), software);
    }

    // The process's own conditions: a renderer named in the environment is the user's choice.
    void readsTheUsersChoice()
    {
        qputenv("QT_QUICK_BACKEND", "software");
        QVERIFY(SceneBackend::current().userChose);
        QVERIFY(!SceneBackend::choose());
        qunsetenv("QT_QUICK_BACKEND");
        QCOMPARE(SceneBackend::current().userChose, qEnvironmentVariableIsSet("QSG_RHI_BACKEND"));
    }

    // The software renderer is told apart before any window has drawn, whoever chose it; Qt's own
    // answer before then is the default graphics API.
    void apiTellsTheSoftwareRenderer()
    {
        qputenv("QT_QUICK_BACKEND", "software");
        QCOMPARE(SceneBackend::api(), QSGRendererInterface::Software);
        qunsetenv("QT_QUICK_BACKEND");
        QVERIFY(SceneBackend::api() != QSGRendererInterface::Software);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QCOMPARE(SceneBackend::api(), QSGRendererInterface::Software);
    }
};

QTEST_MAIN(TestSceneBackend)
#include "tst_scene_backend.moc"
