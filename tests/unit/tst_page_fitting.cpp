// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/layout/page_fitting.h"

#include <QTest>

using namespace sorin;

namespace {

// Compares doubles exactly, treating two NaNs as equal.
bool same(double a, double b)
{
    // NaN == NaN is false, hence the first half. QCOMPARE allows doubles a small relative
    // difference, which would hide the last-bit change that the "not rescaled" rows look for.
    return (qIsNaN(a) && qIsNaN(b)) || a == b;
}

} // namespace

/// Fitting a page into the window's page box, and the single-page strip's unit and padding.
class TestPageFitting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fitting has two steps: a page wider than the box is scaled to its width, then a result still
    // taller than the box is scaled to its height. The page's proportions are kept, and both tests
    // are strict.
    void scaledDimension_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("expected");
        const double nan = qQNaN();

        // The width step gives a height of about 551.9, below 794, so the height step has nothing
        // to do.
        QTest::newRow("A4 in a phone: width only")
                << QSizeF(595, 842) << QSizeF(390, 794) << QSizeF(390, 390.0 * 842 / 595);
        // 595 is below 1280, so the width stays until the height step brings it to about 530.
        QTest::newRow("A4 in a landscape box: height only")
                << QSizeF(595, 842) << QSizeF(1280, 750) << QSizeF(750.0 * 595 / 842, 750);
        // The width step alone would give 1000 x 1333.3, still too tall; the height step then
        // gives 700 * 1200 / 1600 = 525.
        QTest::newRow("wider and taller: the width step is discarded")
                << QSizeF(1200, 1600) << QSizeF(1000, 700) << QSizeF(525, 700);
        QTest::newRow("small page is not enlarged")
                << QSizeF(200, 300) << QSizeF(390, 794) << QSizeF(200, 300);
        QTest::newRow("exactly as wide")
                << QSizeF(390, 500) << QSizeF(390, 794) << QSizeF(390, 500);
        QTest::newRow("exactly as high")
                << QSizeF(300, 794) << QSizeF(390, 794) << QSizeF(300, 794);
        QTest::newRow("exactly the box")
                << QSizeF(390, 794) << QSizeF(390, 794) << QSizeF(390, 794);
        // 0.1 * 0.1 / 0.1 is not 0.1 in doubles: a rescale at equality would show.
        QTest::newRow("equal width is not rescaled")
                << QSizeF(0.1, 0.1) << QSizeF(0.1, 100) << QSizeF(0.1, 0.1);
        QTest::newRow("equal height is not rescaled")
                << QSizeF(0.1, 0.1) << QSizeF(100, 0.1) << QSizeF(0.1, 0.1);
        // NaN > 390 is false, so the width passes through as it came, and 300 is within the
        // height.
        QTest::newRow("NaN page width skips the width step")
                << QSizeF(nan, 300) << QSizeF(390, 794) << QSizeF(nan, 300);
        QTest::newRow("NaN page height: width step gives NaN height, height step skipped")
                << QSizeF(595, nan) << QSizeF(390, 794) << QSizeF(390, nan);
        QTest::newRow("NaN box width: only the height step")
                << QSizeF(595, 842) << QSizeF(nan, 794) << QSizeF(794.0 * 595 / 842, 794);
        QTest::newRow("NaN box height: only the width step")
                << QSizeF(595, 842) << QSizeF(390, nan) << QSizeF(390, 390.0 * 842 / 595);
    }
    void scaledDimension()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, expected);
        const QSizeF fitted = getScaledDimension(page, box);
        // The message carries the actual value, because QVERIFY2 prints no operands of its own.
        QVERIFY2(same(fitted.width(), expected.width()),
                 qPrintable(QString::number(fitted.width())));
        QVERIFY2(same(fitted.height(), expected.height()),
                 qPrintable(QString::number(fitted.height())));
    }

    void multipliesBeforeDividing()
    {
        // 0.1 * 3 / 0.3 and 0.1 * (3 / 0.3) differ in the last bit: the product comes first.
        const QSizeF fitted = getScaledDimension(QSizeF(0.3, 3), QSizeF(0.1, 100));
        QCOMPARE(fitted.height(), 0.1 * 3 / 0.3);
        QVERIFY(0.1 * 3 / 0.3 != 0.1 * (3 / 0.3));
    }

    // The box has the window's width and the smaller of two heights: the window's less 50, or the
    // strip's.
    void pageBox_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("stripHeight");
        QTest::addColumn<QSizeF>("box");
        // A strip taller than H - 50 (a window without bars): H - 50 as before.
        QTest::newRow("H - 50") << QSizeF(390, 844) << 844.0 << QSizeF(390, 794);
        // A phone in portrait: the box is the strip's height, but the width limits an A4 page.
        QTest::newRow("phone: the strip") << QSizeF(390, 844) << 748.0 << QSizeF(390, 748);
        // Landscape windows: the bars take more than 50 px, so a page H - 50 high would lose its
        // top and bottom edges to the strip's clip. The box is the strip's height.
        QTest::newRow("1000x800: the strip") << QSizeF(1000, 800) << 704.0 << QSizeF(1000, 704);
        QTest::newRow("equal") << QSizeF(1000, 800) << 750.0 << QSizeF(1000, 750);
    }
    void pageBox()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, stripHeight);
        QFETCH(QSizeF, box);
        // The qualifier is needed: inside the class, the slot of the same name hides the
        // namespace's function.
        QCOMPARE(sorin::pageBox(window.width(), window.height(), stripHeight), box);
    }

    // The item is 700 high in all rows. A page too large for it shrinks in proportion and is
    // centred vertically. A single page is also centred across; a spread page sits against the
    // right edge and leaves at least 16 free on the left.
    void pageRectInItem_data()
    {
        QTest::addColumn<QSizeF>("fitted");
        QTest::addColumn<double>("extent");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QRectF>("rect");
        // Half of what is left over on both axes: (390 - 300) / 2 = 45 and (700 - 400) / 2 = 150.
        QTest::newRow("fits: centred")
                << QSizeF(300, 400) << 390.0 << false << QRectF(45, 150, 300, 400);
        QTest::newRow("exactly the item")
                << QSizeF(390, 700) << 390.0 << false << QRectF(0, 0, 390, 700);
        // A landscape page in an item made for portrait pages: shrunk to the item's width.
        QTest::newRow("too wide: shrunk")
                << QSizeF(780, 551) << 390.0 << false << QRectF(0, 212.25, 390, 275.5);
        QTest::newRow("spread fits: at the right")
                << QSizeF(500, 700) << 516.0 << true << QRectF(16, 0, 500, 700);
        // 516 - 400 = 116: the spare width all goes to the left of the page.
        QTest::newRow("spread narrower: at the right")
                << QSizeF(400, 560) << 516.0 << true << QRectF(116, 70, 400, 560);
        // The gap comes off first: 516 - 16 = 500 is the room for the page, so 1000 x 700 is
        // halved to 500 x 350, with y = (700 - 350) / 2 = 175.
        QTest::newRow("spread too wide: after the gap")
                << QSizeF(1000, 700) << 516.0 << true << QRectF(16, 175, 500, 350);
        // Height can be the limit too: 1400 is halved to 700, which takes the width to 50 and x to
        // (390 - 50) / 2 = 170.
        QTest::newRow("taller than the item")
                << QSizeF(100, 1400) << 390.0 << false << QRectF(170, 0, 50, 700);
    }
    void pageRectInItem()
    {
        QFETCH(QSizeF, fitted);
        QFETCH(double, extent);
        QFETCH(bool, spread);
        QFETCH(QRectF, rect);
        QCOMPARE(sorin::pageRectInItem(fitted, extent, 700, spread), rect);
    }

    void stripUnitAndPadding_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("unit");
        // -1 marks a page not measured yet, and the unit falls back to the window's width.
        // Otherwise the smaller of the two widths is the unit.
        QTest::newRow("unmeasured") << 390.0 << -1.0 << 390.0;
        QTest::newRow("narrower page") << 390.0 << 300.0 << 300.0;
        QTest::newRow("wider page") << 390.0 << 500.0 << 390.0;
        QTest::newRow("equal") << 390.0 << 390.0 << 390.0;
        // The marker is exactly -1; a test for "below zero" would return 390 here instead of -2.
        QTest::newRow("other negative is a width") << 390.0 << -2.0 << -2.0;
    }
    void stripUnitAndPadding()
    {
        QFETCH(double, window);
        QFETCH(double, measured);
        QFETCH(double, unit);
        QCOMPARE(itemSize(window, measured), unit);
    }

    void padding_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("fitted");
        QTest::addColumn<double>("padding");
        QTest::newRow("full width") << 390.0 << 390.0 << 0.0;
        QTest::newRow("centred") << 390.0 << 300.0 << 45.0;
        // Half the difference would be -5; the padding never goes below 0 here.
        QTest::newRow("wider than the window") << 390.0 << 400.0 << 0.0;
        // The order of operands matters with NaN: std::max(0.0, x) yields 0, but std::max(x, 0.0)
        // yields NaN.
        QTest::newRow("not a number") << 390.0 << qQNaN() << 0.0;
    }
    void padding()
    {
        QFETCH(double, window);
        QFETCH(double, fitted);
        QFETCH(double, padding);
        QCOMPARE(pagePadding(window, fitted), padding);
    }
};

// No application object is made, which is enough for these plain calculations; a test that needs
// an event loop would need another main macro.
QTEST_APPLESS_MAIN(TestPageFitting)
#include "tst_page_fitting.moc"
