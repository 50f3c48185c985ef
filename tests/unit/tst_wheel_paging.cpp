// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/paging/wheel_paging.h"

#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace sorin;

/// Turning the spread with the mouse wheel while the pointer is outside the pages.
class TestWheelPaging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with outsideThePages() by the _data suffix and runs that test once
    // per row. Rows come in pairs around each limit, because a point exactly on a limit still
    // counts as inside.
    void outsideThePages_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("jumps");
        // Limits of W 1200, H 800, s 500: left 108, top 100, right 1108, bottom 600; middle 600, 400.
        QTest::newRow("left margin") << 100.0 << 300.0 << true;
        QTest::newRow("on the left limit") << 108.0 << 300.0 << false;
        QTest::newRow("right margin") << 1110.0 << 300.0 << true;
        QTest::newRow("on the right limit") << 1108.0 << 300.0 << false;
        // x sits exactly on the left limit, which does not jump by itself, so only y = 99 < 100
        // can cause the jump.
        QTest::newRow("top band") << 108.0 << 99.0 << true;
        QTest::newRow("on the top limit") << 108.0 << 100.0 << false;
        // The opposite corner: x = 1108 is still inside, so the jump has to come from y = 601 >
        // 600.
        QTest::newRow("bottom band") << 1108.0 << 601.0 << true;
        QTest::newRow("on the bottom limit") << 1108.0 << 600.0 << false;
        QTest::newRow("centre") << 600.0 << 400.0 << false;
        QTest::newRow("over a page") << 400.0 << 300.0 << false;
        // Every ordered comparison with NaN is false, so a NaN coordinate never causes a jump, nor
        // does it stop the other one from doing so: y = 300 is inside here, while y = 50 in the
        // next row lies above the top limit.
        QTest::newRow("x not a number, over the pages") << qQNaN() << 300.0 << false;
        QTest::newRow("x not a number, top band") << qQNaN() << 50.0 << true;
        QTest::newRow("y not a number, margin") << 50.0 << qQNaN() << true;
        QTest::newRow("both not numbers") << qQNaN() << qQNaN() << false;
    }
    void outsideThePages()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, jumps);
        // The arguments after the point are the limits in the order left, top, right, bottom, then
        // the middle as x and y.
        QCOMPARE(shouldJump(x, y, 108, 100, 1108, 600, 600, 400), jumps);
    }

    void limitsOnTheWrongSideOfTheMiddle()
    {
        // The middle test matters: a left limit right of the middle still only counts left of it.
        QVERIFY(!shouldJump(650, 400, 700, 100, 700, 600, 600, 400));
        // Both side limits are 700 and the middle is 600. 599 is left of both the limit and the
        // middle, so it jumps; 650 above is left of the limit only. y = 400 keeps the top and
        // bottom limits out of it.
        QVERIFY(shouldJump(599, 400, 700, 100, 700, 600, 600, 400));
        // ...and a right limit left of the middle only right of it.
        QVERIFY(!shouldJump(550, 400, 500, 100, 500, 600, 600, 400));
        QVERIFY(shouldJump(601, 400, 500, 100, 500, 600, 600, 400));
    }

    void direction_data()
    {
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("back");
        // The sign is the reverse of Qt's angleDelta, where a wheel turned up gives a positive y.
        QTest::newRow("up") << -1.0 << true;
        QTest::newRow("down") << 120.0 << false;
        QTest::newRow("sideways only") << 0.0 << false;
        // -0.0 < 0 is false, so negative zero must not count as up.
        QTest::newRow("negative zero") << -0.0 << false;
        QTest::newRow("not a number") << qQNaN() << false;
        QTest::newRow("minus infinity") << -qInf() << true;
    }
    void direction()
    {
        QFETCH(double, dy);
        QFETCH(bool, back);
        // Compares only whether the answer is Back; that a zero delta gives Forward is checked by
        // a row of turn_data().
        QCOMPARE(wheelDirection(dy) == PageTurn::Back, back);
    }

    void turn_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scaledPageWidth");
        QTest::addColumn<int>("turn"); // -1 back, 1 forward, 0 none

        // Window 1200 x 800 unless said otherwise; pages 500 wide.
        QTest::newRow("back in the margin") << 10.0 << 300.0 << -120.0 << 1200.0 << 500.0 << -1;
        QTest::newRow("forward in the margin") << 10.0 << 300.0 << 120.0 << 1200.0 << 500.0 << 1;
        QTest::newRow("delta 0 is forward") << 10.0 << 300.0 << 0.0 << 1200.0 << 500.0 << 1;
        QTest::newRow("over a page") << 400.0 << 300.0 << 120.0 << 1200.0 << 500.0 << 0;
        QTest::newRow("over a page in the top band")
                << 400.0 << 50.0 << 120.0 << 1200.0 << 500.0 << 1;
        // A width of -1 stands for pages not measured yet. The limits used above fit middle - s +
        // 8 and middle + s + 8, which gives 609 and 607 here: 599 is left of 609 and of the
        // middle, 607 lies on the right limit, and 608 is past it.
        QTest::newRow("unmeasured: left of the middle")
                << 599.0 << 300.0 << 120.0 << 1200.0 << -1.0 << 1;
        QTest::newRow("unmeasured: just right of the middle")
                << 607.0 << 300.0 << 120.0 << 1200.0 << -1.0 << 0;
        QTest::newRow("unmeasured: right limit") << 608.0 << 300.0 << 120.0 << 1200.0 << -1.0 << 1;
        // By the same sum the left limit is 720 - 842 + 8 = -114, so even x = 0 is not in a margin
        // and only the top and bottom bands can turn.
        QTest::newRow("landscape: margins do not turn")
                << 0.0 << 300.0 << 120.0 << 1440.0 << 842.0 << 0;
        QTest::newRow("landscape: bottom band") << 0.0 << 601.0 << 120.0 << 1440.0 << 842.0 << 1;
        QTest::newRow("page wider than the window")
                << 10.0 << 50.0 << 120.0 << 1200.0 << 1500.0 << 1;
    }
    void turn()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, dy);
        QFETCH(double, width);
        QFETCH(double, scaledPageWidth);
        QFETCH(int, turn);

        // The window height is 800 in every row, so the top and bottom limits stay at 100 and 600.
        const std::optional<PageTurn> asked =
                wheelPageTurn({x, y, dy, width, 800, scaledPageWidth});
        QCOMPARE(asked.has_value(), turn != 0);
        // An empty answer is right for rows with turn 0, so the direction is read only when there
        // is one.
        if (asked)
            QCOMPARE(*asked, turn < 0 ? PageTurn::Back : PageTurn::Forward);
    }

    // Only a mouse wheel turns pages: a touchpad's scrolling, its momentum and its begin and end
    // events do not, whatever their deltas say.
    void onlyAMouseWheelTurns_data()
    {
        QTest::addColumn<QString>("device"); // mouse, touchpad
        QTest::addColumn<int>("phase");
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<QPoint>("pixelDelta");
        QTest::addColumn<bool>("turns");

        const int none = Qt::NoScrollPhase;
        QTest::newRow("mouse notch down")
                << u"mouse"_s << none << QPoint(0, -120) << QPoint() << true;
        QTest::newRow("mouse notch up") << u"mouse"_s << none << QPoint(0, 120) << QPoint() << true;
        // An eighth of the usual 120 per notch is enough; steps need not add up to a whole notch.
        QTest::newRow("mouse high-resolution step")
                << u"mouse"_s << none << QPoint(0, -15) << QPoint() << true;
        // A tilt has no vertical delta but still counts as the wheel.
        QTest::newRow("mouse tilted sideways")
                << u"mouse"_s << none << QPoint(120, 0) << QPoint() << true;
        QTest::newRow("no delta at all") << u"mouse"_s << none << QPoint() << QPoint() << false;
        QTest::newRow("pixels only") << u"mouse"_s << none << QPoint() << QPoint(0, -30) << false;
        QTest::newRow("scroll begins")
                << u"mouse"_s << int(Qt::ScrollBegin) << QPoint() << QPoint() << false;
        // Device and angle delta would pass here, so the phase alone has to rule the event out.
        QTest::newRow("two-finger scroll")
                << u"mouse"_s << int(Qt::ScrollUpdate) << QPoint(0, -40) << QPoint(0, -20) << false;
        QTest::newRow("scroll ends")
                << u"mouse"_s << int(Qt::ScrollEnd) << QPoint() << QPoint() << false;
        QTest::newRow("momentum") << u"mouse"_s << int(Qt::ScrollMomentum) << QPoint(0, -40)
                                  << QPoint(0, -20) << false;
        // The reverse case: no phase and a full notch, so only the device type tells it from a
        // mouse.
        QTest::newRow("touchpad without phase")
                << u"touchpad"_s << none << QPoint(0, -120) << QPoint(0, -60) << false;
        QTest::newRow("touchpad scroll") << u"touchpad"_s << int(Qt::ScrollUpdate) << QPoint(0, -40)
                                         << QPoint(0, -20) << false;
    }
    void onlyAMouseWheelTurns()
    {
        QFETCH(QString, device);
        QFETCH(int, phase);
        QFETCH(QPoint, angleDelta);
        QFETCH(QPoint, pixelDelta);
        QFETCH(bool, turns);

        // Declared before the event, which keeps a pointer to it. The last two arguments are the
        // most touch points and the number of buttons.
        const QPointingDevice touchpad(
                u"touchpad"_s, 4711, QInputDevice::DeviceType::TouchPad,
                QPointingDevice::PointerType::Finger,
                QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 0);
        const QPointingDevice *from =
                device == u"touchpad" ? &touchpad : QPointingDevice::primaryPointingDevice();
        // Both positions are the same in every row, so results differ only through device, phase
        // and deltas.
        const QWheelEvent event(QPointF(10, 300), QPointF(10, 300), pixelDelta, angleDelta,
                                Qt::NoButton, Qt::NoModifier, Qt::ScrollPhase(phase), false,
                                Qt::MouseEventNotSynthesized, from);
        QCOMPARE(isMouseWheel(event), turns);
    }
};

QTEST_MAIN(TestWheelPaging)
#include "tst_wheel_paging.moc"
