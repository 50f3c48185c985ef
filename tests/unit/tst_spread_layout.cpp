// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/layout/spread_layout.h"

#include <QTest>

using namespace sorin;

/// The two-page spread strip's page layout: enlargement, fitting, padding, extent and ratio.
class TestSpreadLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The window of each row leaves a page box 50 lower than itself: 850 for 900, 750 for 800.
    // Padding is half the window less one page and one gap of 16, and the ratio is page height
    // over page width.
    void pageLayout_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("fitted");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("ratio");

        // The page is already lower than the 850 box and narrower than 704, so it keeps its size:
        // 720 - 595 - 16 = 109.
        QTest::newRow("A4 in 1440x900") << QSizeF(595, 842) << QSizeF(1440, 900) << QSizeF(595, 842)
                                        << 109.0 << 842.0 / 595;
        QTest::newRow("small page enlarged")
                << QSizeF(300, 420) << QSizeF(1440, 900) << QSizeF(450, 630) << 254.0 << 1.4;
        QTest::newRow("exactly 400 wide is not enlarged")
                << QSizeF(400, 560) << QSizeF(1440, 900) << QSizeF(400, 560) << 304.0 << 1.4;
        // The limit is strict: 399.5 grows by 1.5 to 599.25, which leaves 720 - 599.25 - 16 =
        // 104.75.
        QTest::newRow("just under 400 is enlarged") << QSizeF(399.5, 560) << QSizeF(1440, 900)
                                                    << QSizeF(599.25, 840) << 104.75 << 560 / 399.5;
        QTest::newRow("A4 fitted to the box height")
                << QSizeF(595, 842) << QSizeF(1200, 800) << QSizeF(750.0 * 595 / 842, 750)
                << (1200 - 2 * (750.0 * 595 / 842)) / 2 - 16 << 842.0 / 595;
        // Two pages always fit: a page too wide for half the window, less its gap, is fitted into
        // that half, so that the left-hand page is not cut off by the window's edge.
        QTest::newRow("landscape fitted into its half")
                << QSizeF(842, 595) << QSizeF(1440, 900) << QSizeF(704, 704 * 595.0 / 842) << 0.0
                << 595.0 / 842;
        // Half of 1000 less the gap is 484. The height that follows, about 685, is below the 750
        // box, so the width is what binds and the padding is 500 - 484 - 16 = 0.
        QTest::newRow("A4 in a narrow window fitted into its half")
                << QSizeF(595, 842) << QSizeF(1000, 800) << QSizeF(484, 484 * 842.0 / 595) << 0.0
                << 842.0 / 595;
        // Enlargement comes before fitting: 300x800 grows to 450x1200 and is then scaled down to
        // height 850, about 319 wide. Fitted first, it would have stayed 300 wide.
        QTest::newRow("enlarged then shrunk to the box")
                << QSizeF(300, 800) << QSizeF(1440, 900) << QSizeF(850.0 * 450 / 1200, 850)
                << (1440 - 2 * (850.0 * 450 / 1200)) / 2 - 16 << 800.0 / 300;
    }
    void pageLayout()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, fitted);
        QFETCH(double, padding);
        QFETCH(double, ratio);

        const SpreadPageLayout layout =
                spreadPageLayout(page, pageBox(window.width(), window.height(), window.height()));
        QCOMPARE(layout.fitted, fitted);
        QCOMPARE(layout.padding, padding);
        QCOMPARE(layout.renderRatio, ratio);
    }

    void numbersOfTheDesktopWindow()
    {
        // 595x842 in 1440x900: the spread spans 125..1331 with the gap at 720..736.
        const SpreadPageLayout layout = spreadPageLayout(QSizeF(595, 842), pageBox(1440, 900, 900));
        // An item is one page with its gap: 595 + 16 = 611.
        const double extent = spreadItemExtent(1440, layout.fitted.width());
        QCOMPARE(extent, 611.0);
        QCOMPARE(1440 - 2 * layout.padding, 2 * extent);
        // The gap lies on the left of each item, so the first page begins 16 after the padding, at
        // 109 + 16 = 125.
        QCOMPARE(layout.padding + 16, 125.0); // left edge of the left-hand page
        QCOMPARE(1440 - layout.padding, 1331.0);
        // The page is scaled to about 529.99 wide here, so the padding is 54.01 and needs a
        // tolerance.
        QVERIFY(qAbs(spreadPageLayout(QSizeF(595, 842), pageBox(1200, 800, 800)).padding - 54.0)
                < 0.1);
    }

    void enlargement_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSizeF>("enlarged");
        QTest::newRow("399") << QSizeF(399, 100) << QSizeF(598.5, 150);
        QTest::newRow("400") << QSizeF(400, 100) << QSizeF(400, 100);
        // A zero width is below 400 too, so the height still grows from 100 to 150.
        QTest::newRow("zero width") << QSizeF(0, 100) << QSizeF(0, 150);
    }
    void enlargement()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, enlarged);
        QCOMPARE(enlargeSmallPage(page), enlarged);
    }

    void nanWidthIsNotEnlarged()
    {
        // Ordering comparisons with NaN are false, so NaN does not count as below 400; an enlarged
        // page would be 150 high.
        const QSizeF enlarged = enlargeSmallPage(QSizeF(qQNaN(), 100));
        QCOMPARE(enlarged.height(), 100.0);
    }

    void itemExtent_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("extent");
        QTest::newRow("unmeasured: window plus gap") << -1.0 << 1456.0;
        QTest::newRow("measured") << 595.0 << 611.0;
        // The measured width is capped at the window's 1440 before the gap is added.
        QTest::newRow("wider than the window") << 2000.0 << 1456.0;
    }
    void itemExtent()
    {
        QFETCH(double, measured);
        QFETCH(double, extent);
        QCOMPARE(spreadItemExtent(1440, measured), extent);
    }
};

QTEST_APPLESS_MAIN(TestSpreadLayout)
#include "tst_spread_layout.moc"
