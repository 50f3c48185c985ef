// SPDX-License-Identifier: AGPL-3.0-or-later
// Presses that only finish a gesture begun on the screen before (the second click of a
// double-click whose first click closed the reader, a key held since then) do not reach the
// screen shown after it; deliberate ones do. Events with chosen timestamps go through a real
// window to an item that counts its clicks and keys.

#include "screens/stray_click_guard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTouchEvent>

using namespace sorin;

namespace {

/// Counts the clicks (press and release on it) and the key presses it gets.
class Counter : public QQuickItem
{
public:
    Counter()
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setAcceptTouchEvents(true);
        setFlag(ItemIsFocusScope);
    }
    int clicks = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = true, event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        clicks += std::exchange(m_pressed, false) ? 1 : 0;
        event->accept();
    }
    void touchEvent(QTouchEvent *event) override
    {
        if (event->type() == QEvent::TouchBegin)
            m_pressed = true;
        else if (event->type() == QEvent::TouchEnd)
            clicks += std::exchange(m_pressed, false) ? 1 : 0;
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override { ++keys, event->accept(); }

private:
    bool m_pressed = false;
};

struct Scene
{
    QQuickWindow window;
    Counter counter;
    StrayClickGuard guard;
    Scene()
    {
        window.resize(400, 400);
        counter.setParentItem(window.contentItem());
        counter.setSize({400, 400});
        guard.setWindow(&window);
    }

    void send(QEvent::Type type, QPointF at, quint64 time)
    {
        const Qt::MouseButtons buttons =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&window, &event);
    }
    void click(QPointF at, quint64 time)
    {
        send(QEvent::MouseButtonPress, at, time);
        send(QEvent::MouseButtonRelease, at, time + 5);
    }
    void tap(const QPointingDevice *device, QPointF at, quint64 time)
    {
        for (const auto &[type, state, t] :
             {std::tuple{QEvent::TouchBegin, QEventPoint::Pressed, time},
              std::tuple{QEvent::TouchEnd, QEventPoint::Released, time + 5}}) {
            QTouchEvent event(type, device, Qt::NoModifier, {QEventPoint(1, state, at, at)});
            event.setTimestamp(t);
            QCoreApplication::sendEvent(&window, &event);
        }
    }
};

/// When the first click closes the screen before and shows the guarded one.
constexpr quint64 kFirst = 100000;
const QPointF kAt{380, 20};

} // namespace

class TestStrayClickGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondClick_data()
    {
        QTest::addColumn<bool>("firstBeforeShown"); // false: the first click is on this screen too
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<int>("clicks"); // the second click taken or not

        QTest::newRow("double-click, 40 ms") << true << 40 << QPointF() << 0;
        QTest::newRow("double-click, 200 ms") << true << 200 << QPointF() << 0;
        QTest::newRow("slow double-click, 600 ms") << true << 600 << QPointF() << 0;
        QTest::newRow("a tap later")
                << true << StrayClickGuard::doubleClickMs() + 1 << QPointF() << 1;
        QTest::newRow("a tap elsewhere at once") << true << 100 << QPointF(-30, 200) << 1;
        QTest::newRow("a shake is the same spot") << true << 100 << QPointF(2, -2) << 0;
        QTest::newRow("double-click on this screen") << false << 40 << QPointF() << 1;
    }
    void secondClick()
    {
        QFETCH(bool, firstBeforeShown);
        QFETCH(int, afterMs);
        QFETCH(QPointF, moved);
        Scene scene;
        scene.guard.setActive(!firstBeforeShown);
        scene.click(kAt, kFirst);
        QCOMPARE(scene.counter.clicks, 1); // the first click is always the screen's it lands on
        scene.counter.clicks = 0;
        scene.guard.setActive(true);
        scene.click(kAt + moved, kFirst + afterMs);
        QTEST(scene.counter.clicks, "clicks");
        // The next click is the user's again.
        const int before = scene.counter.clicks;
        scene.click(kAt + QPointF(0, 100), kFirst + afterMs + 50);
        QCOMPARE(scene.counter.clicks, before + 1);
    }

    // The same taps through a touch screen: a double tap on the close button.
    void secondTap()
    {
        QPointingDevice *touchscreen = QTest::createTouchDevice();
        Scene scene;
        scene.guard.setActive(false);
        scene.tap(touchscreen, kAt, kFirst);
        scene.guard.setActive(true);
        scene.tap(touchscreen, kAt + QPointF(3, 3), kFirst + 150);
        QCOMPARE(scene.counter.clicks, 1);
        scene.tap(touchscreen, kAt, kFirst + 150 + StrayClickGuard::doubleClickMs() + 1);
        QCOMPARE(scene.counter.clicks, 2);
        // A mouse click after a tap is no double-click, however soon.
        scene.guard.setActive(false);
        scene.tap(touchscreen, kAt, kFirst + 5000);
        scene.guard.setActive(true);
        scene.click(kAt, kFirst + 5100);
        QCOMPARE(scene.counter.clicks, 4);
    }

    // A key held since before the screen was shown repeats into it: the repeats are swallowed,
    // a new press is not.
    void heldKey_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("keys");
        QTest::newRow("repeat on the guarded screen") << true << true << 0;
        QTest::newRow("new press on the guarded screen") << true << false << 1;
        QTest::newRow("repeat on the screen before") << false << true << 1;
    }
    void heldKey()
    {
        QFETCH(bool, active);
        QFETCH(bool, repeat);
        Scene scene;
        scene.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        scene.counter.forceActiveFocus();
        scene.guard.setActive(active);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&scene.window, &event);
        QTEST(scene.counter.keys, "keys");
    }
};

QTEST_MAIN(TestStrayClickGuard)
#include "tst_stray_click_guard.moc"
