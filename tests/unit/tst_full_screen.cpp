// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/full_screen.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace sorin;

// Checks how keys enter and leave full screen, first as a plain choice of action and then on a
// real window. The table gives fullScreenKey() a key, its modifiers and the current state, and
// compares the action. The window test sends keys through FullScreen::pressKey() and waits for the
// window's state to follow. Declaring the metatype lets the action be a column of the table.
Q_DECLARE_METATYPE(sorin::FullScreenKey)

class TestFullScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<FullScreenKey>("action");
        // Default-constructed flags are empty, which means no modifier is held.
        const Qt::KeyboardModifiers none;
        QTest::newRow("F11 goes in") << int(Qt::Key_F11) << none << false << FullScreenKey::Toggle;
        QTest::newRow("F11 comes out") << int(Qt::Key_F11) << none << true << FullScreenKey::Toggle;
        QTest::newRow("Escape comes out")
                << int(Qt::Key_Escape) << none << true << FullScreenKey::Leave;
        QTest::newRow("Escape in a window")
                << int(Qt::Key_Escape) << none << false << FullScreenKey::None;
        // A modifier turns the key off: F11 alone gives Toggle, with Control it gives None.
        QTest::newRow("Control+F11")
                << int(Qt::Key_F11) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                << FullScreenKey::None;
        QTest::newRow("Shift+Escape")
                << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                << FullScreenKey::None;
        QTest::newRow("F") << int(Qt::Key_F) << none << true << FullScreenKey::None;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, fullScreen);
        QFETCH(FullScreenKey, action);
        QCOMPARE(fullScreenKey(key, modifiers, fullScreen), action);
    }

    // The keys change the window's state; a state the window manager set is followed, so that
    // F11 then leaves it.
    void keysChangeTheWindowsState()
    {
        QWindow window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FullScreen fullScreen;
        fullScreen.setWindow(&window);
        QSignalSpy changed(&fullScreen, &FullScreen::activeChanged);

        QVERIFY(fullScreen.pressKey(Qt::Key_F11, Qt::NoModifier));
        // The window system may apply the state later, so the change is awaited rather than
        // compared at once.
        QTRY_VERIFY(fullScreen.isActive());
        QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
        QVERIFY(changed.count() >= 1);
        QVERIFY(fullScreen.pressKey(Qt::Key_Escape, Qt::NoModifier));
        QTRY_VERIFY(!fullScreen.isActive());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
        // In a plain window Escape has nothing to leave, so pressKey() returns false.
        QVERIFY(!fullScreen.pressKey(Qt::Key_Escape, Qt::NoModifier));

        // Set on the window itself, past FullScreen, which has to notice the change from the
        // window.
        window.setWindowStates(Qt::WindowFullScreen);
        QTRY_VERIFY(fullScreen.isActive());
        QVERIFY(fullScreen.pressKey(Qt::Key_F11, Qt::NoModifier));
        QTRY_VERIFY(!fullScreen.isActive());
    }
};

QTEST_MAIN(TestFullScreen)
#include "tst_full_screen.moc"
