#include "wheel_paging.h"

#include <QTest>

using namespace sorin;

/// Turning the spread with the mouse wheel while the pointer is outside the pages.
class TestWheelPaging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("top band") << 108.0 << 99.0 << true;
        QTest::newRow("on the top limit") << 108.0 << 100.0 << false;
        QTest::newRow("bottom band") << 1108.0 << 601.0 << true;
        QTest::newRow("on the bottom limit") << 1108.0 << 600.0 << false;
        QTest::newRow("centre") << 600.0 << 400.0 << false;
        QTest::newRow("over a page") << 400.0 << 300.0 << false;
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
        QCOMPARE(shouldJump(x, y, 108, 100, 1108, 600, 600, 400), jumps);
    }

    void limitsOnTheWrongSideOfTheMiddle()
    {
        // The middle test matters: a left limit right of the middle still only counts left of it.
        QVERIFY(!shouldJump(650, 400, 700, 100, 700, 600, 600, 400));
        QVERIFY(shouldJump(599, 400, 700, 100, 700, 600, 600, 400));
        // ...and a right limit left of the middle only right of it.
        QVERIFY(!shouldJump(550, 400, 500, 100, 500, 600, 600, 400));
        QVERIFY(shouldJump(601, 400, 500, 100, 500, 600, 600, 400));
    }

    void direction_data()
    {
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("back");
        QTest::newRow("up") << -1.0 << true;
        QTest::newRow("down") << 120.0 << false;
        QTest::newRow("sideways only") << 0.0 << false;
        QTest::newRow("negative zero") << -0.0 << false;
        QTest::newRow("not a number") << qQNaN() << false;
        QTest::newRow("minus infinity") << -qInf() << true;
    }
    void direction()
    {
        QFETCH(double, dy);
        QFETCH(bool, back);
        QCOMPARE(wheelDirection(dy) == WheelDirection::Back, back);
    }

    void target_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("scaledPageWidth");
        QTest::addColumn<double>("offset"); // NaN: ignored

        const double none = qQNaN();
        // Window 1200 x 800 unless said otherwise; pages 500 wide: one item is 516.
        QTest::newRow("back on page 1") << 10.0 << 300.0 << -120.0 << 1200.0 << 1LL << 10LL << 500.0 << none;
        QTest::newRow("forward on the last spread") << 10.0 << 300.0 << 120.0 << 1200.0 << 9LL << 10LL << 500.0 << none;
        QTest::newRow("forward on a one-page document") << 10.0 << 300.0 << 120.0 << 1200.0 << 1LL << 1LL << 500.0 << 1032.0;
        QTest::newRow("back from page 2") << 10.0 << 300.0 << -120.0 << 1200.0 << 2LL << 10LL << 500.0 << -516.0;
        QTest::newRow("back from page 7") << 10.0 << 300.0 << -120.0 << 1200.0 << 7LL << 10LL << 500.0 << 2064.0;
        QTest::newRow("forward from 3 of 5") << 10.0 << 300.0 << 120.0 << 1200.0 << 3LL << 5LL << 500.0 << 2064.0;
        QTest::newRow("forward from the last page") << 10.0 << 300.0 << 120.0 << 1200.0 << 10LL << 10LL << 500.0 << 5676.0;
        QTest::newRow("delta 0 is forward") << 10.0 << 300.0 << 0.0 << 1200.0 << 1LL << 10LL << 500.0 << 1032.0;
        QTest::newRow("over a page") << 400.0 << 300.0 << 120.0 << 1200.0 << 1LL << 10LL << 500.0 << none;
        QTest::newRow("over a page in the top band") << 400.0 << 50.0 << 120.0 << 1200.0 << 1LL << 10LL << 500.0 << 1032.0;
        QTest::newRow("unmeasured: W is the item") << 599.0 << 300.0 << 120.0 << 1200.0 << 1LL << 10LL << -1.0 << 2432.0;
        QTest::newRow("unmeasured: just right of the middle") << 607.0 << 300.0 << 120.0 << 1200.0 << 1LL << 10LL << -1.0 << none;
        QTest::newRow("unmeasured: right limit") << 608.0 << 300.0 << 120.0 << 1200.0 << 1LL << 10LL << -1.0 << 2432.0;
        QTest::newRow("landscape: margins do not turn") << 0.0 << 300.0 << 120.0 << 1440.0 << 1LL << 10LL << 842.0 << none;
        QTest::newRow("landscape: bottom band") << 0.0 << 601.0 << 120.0 << 1440.0 << 1LL << 10LL << 842.0 << 1716.0;
        QTest::newRow("page wider than the window") << 10.0 << 50.0 << 120.0 << 1200.0 << 1LL << 10LL << 1500.0 << 2432.0;
    }
    void target()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, dy);
        QFETCH(double, width);
        QFETCH(qint64, page);
        QFETCH(qint64, total);
        QFETCH(double, scaledPageWidth);
        QFETCH(double, offset);

        const WheelPagingInput input{x, y, dy, width, 800, page, total, scaledPageWidth};
        const std::optional<double> target = wheelPagingTarget(input);
        QCOMPARE(target.has_value(), !qIsNaN(offset));
        if (target)
            QCOMPARE(*target, offset);
    }

    void twoEventsTurnTwoSpreads()
    {
        // Each event moves on from the page that the list reported after the previous jump.
        WheelPagingInput input{10, 300, 120, 1200, 800, 1, 20, 500};
        const double first = *wheelPagingTarget(input);
        input.currentPage = 3;
        const double second = *wheelPagingTarget(input);
        QCOMPARE(first, 2 * 516.0);
        QCOMPARE(second, 4 * 516.0);
    }
};

QTEST_APPLESS_MAIN(TestWheelPaging)
#include "tst_wheel_paging.moc"
