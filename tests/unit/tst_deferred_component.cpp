// SPDX-License-Identifier: AGPL-3.0-or-later
// A screen that the first frame does not show is compiled after that frame, on the engine's
// loader thread, and is ready at once whenever it is asked for.

#include "screens/deferred_component.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

class TestDeferredComponent : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void write(const QString &name, const QByteArray &qml)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qml);
    }

    /// A window declaring a deferred `source`, loaded but not shown.
    struct Scene
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        DeferredComponent *deferred = nullptr;

        Scene(const QUrl &scene)
        {
            engine.addImportPath(u"qrc:/qt/qml"_s);
            QQmlComponent component(&engine, scene);
            root.reset(component.create());
            if (!root)
                qWarning().noquote() << component.errorString();
            else
                deferred = root->findChild<DeferredComponent *>(u"later"_s);
        }
        QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(root.get()); }
    };

    QUrl sceneWith(const QString &source, bool inWindow)
    {
        const QByteArray declared =
                "DeferredComponent { objectName: \"later\"; source: \"" + source.toUtf8() + "\" }";
        const QString name = inWindow ? u"WindowScene.qml"_s : u"PlainScene.qml"_s;
        write(name,
              inWindow ? "import QtQuick\nimport Sorin\nWindow { width: 200; height: 100; Item { "
                                 + declared + " } }\n"
                       : "import QtQml\nimport Sorin\nQtObject { property var later: " + declared
                                 + " }\n");
        return QUrl::fromLocalFile(m_dir.filePath(name));
    }

    static int answerOf(DeferredComponent *deferred)
    {
        QQmlComponent *component = deferred->component();
        if (!component)
            return -1;
        std::unique_ptr<QObject> made(component->create());
        return made ? made->property("answer").toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file sits in a folder beside the scene: its path is taken relative to the scene.
        QVERIFY(QDir(m_dir.path()).mkpath(u"screens"_s));
        write(u"screens/Later.qml"_s, "import QtQuick\nItem { property int answer: 42 }\n");
        write(u"screens/Broken.qml"_s, "import QtQuick\nItem { property int answer: }\n");
    }

    // Nothing is compiled while the window has not drawn; after its first frame the file
    // compiles without being asked for.
    void compilesAfterTheFirstFrame()
    {
        Scene scene(sceneWith(u"screens/Later.qml"_s, true));
        QVERIFY(scene.deferred);
        QSignalSpy frames(scene.window(), &QQuickWindow::frameSwapped);
        QCoreApplication::processEvents();
        QCOMPARE(scene.deferred->status(), QQmlComponent::Null);

        scene.window()->show();
        QVERIFY(frames.wait());
        QTRY_COMPARE(scene.deferred->status(), QQmlComponent::Ready);
        QCOMPARE(answerOf(scene.deferred), 42);
    }

    // Asked for before the first frame, or while the loader thread compiles it, the component is
    // ready when component() returns.
    void readyWheneverAskedFor_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("before the first frame") << false;
        QTest::newRow("while compiling") << true;
    }
    void readyWheneverAskedFor()
    {
        QFETCH(bool, shown);
        if (!shown) {
            Scene scene(sceneWith(u"screens/Later.qml"_s, true));
            QVERIFY(scene.deferred);
            QCOMPARE(answerOf(scene.deferred), 42);
            QCOMPARE(scene.deferred->status(), QQmlComponent::Ready);
            return;
        }
        // The loader thread may finish a small file before the window's thread sees it loading;
        // a fresh scene is tried until one is caught mid-way.
        bool askedWhileLoading = false;
        for (int attempt = 0; attempt < 20 && !askedWhileLoading; ++attempt) {
            Scene scene(sceneWith(u"screens/Later.qml"_s, true));
            QVERIFY(scene.deferred);
            int answer = 0;
            connect(scene.deferred, &DeferredComponent::statusChanged, this, [&] {
                if (answer == 0 && scene.deferred->status() == QQmlComponent::Loading) {
                    askedWhileLoading = true;
                    answer = answerOf(scene.deferred);
                }
            });
            scene.window()->show();
            QTRY_VERIFY(scene.deferred->status() == QQmlComponent::Ready || answer != 0);
            if (askedWhileLoading) {
                QCOMPARE(answer, 42);
                QCOMPARE(scene.deferred->status(), QQmlComponent::Ready);
            }
        }
        QVERIFY(askedWhileLoading);
    }

    // Outside a window there is no first frame to wait for: the file compiles in the background
    // from the start.
    void compilesAtOnceOutsideAWindow()
    {
        Scene scene(sceneWith(u"screens/Later.qml"_s, false));
        QVERIFY(scene.deferred);
        QTRY_COMPARE(scene.deferred->status(), QQmlComponent::Ready);
        QCOMPARE(answerOf(scene.deferred), 42);
    }

    // A file that does not compile gives no component, and says why on the debug output.
    void brokenFileGivesNoComponent()
    {
        Scene scene(sceneWith(u"screens/Broken.qml"_s, true));
        QVERIFY(scene.deferred);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Broken\\.qml:2"_s));
        QCOMPARE(scene.deferred->component(), nullptr);
        QCOMPARE(scene.deferred->status(), QQmlComponent::Error);
    }
};

QTEST_MAIN(TestDeferredComponent)
#include "tst_deferred_component.moc"
