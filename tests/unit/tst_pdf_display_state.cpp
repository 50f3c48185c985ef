// SPDX-License-Identifier: AGPL-3.0-or-later
// The page layout that a strip runs for every page: fitted into the page box, the padding it
// publishes, where it is drawn in its list item and the bitmap's ratio, in both layouts.

#include "providers/pdf_state_provider.h"
#include "widgets/layout/page_fitting.h"
#include "widgets/strip/pdf_display_state.h"
#include "widgets/strip/pdf_page_layout.h"

#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;

class TestPdfDisplayState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutPage_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("stripHeight");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("extent");
        QTest::addColumn<QSizeF>("fitted");
        QTest::addColumn<double>("padding");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("ratio");

        const QSizeF a4(595, 842);
        // Phone in portrait: the width limits the page; the strip is taller than the page box.
        const double phoneH = 390.0 * 842 / 595;
        QTest::newRow("phone, A4")
                << false << QSizeF(390, 844) << 748.0 << a4 << 390.0 << QSizeF(390, phoneH) << 0.0
                << QRectF(0, (748 - phoneH) / 2, 390, phoneH) << 842.0 / 595;
        // 1000x800: the strip between the bars is 704 high, lower than H - 50 = 750: the page is
        // fitted to the strip, so that its top and bottom edges are seen.
        const double w704 = 704.0 * 595 / 842;
        QTest::newRow("1000x800, A4")
                << false << QSizeF(1000, 800) << 704.0 << a4 << w704 << QSizeF(w704, 704)
                << (1000 - w704) / 2 << QRectF(0, 0, w704, 704) << 842.0 / 595;
        // A landscape spread in a list made for A4 pages: shrunk to the item's width, centred
        // vertically, its bitmap made for that size; it still reports its own fitted width.
        const double landW = 704.0 * 1190 / 842;
        const double shrunkH = w704 * 842 / 1190;
        QTest::newRow("1000x800, landscape in an A4 item")
                << false << QSizeF(1000, 800) << 704.0 << QSizeF(1190, 842) << w704
                << QSizeF(landW, 704) << (1000 - landW) / 2
                << QRectF(0, (704 - shrunkH) / 2, w704, shrunkH) << w704 / 1190;
        // An A4 page in an item made for a wider page: its own size, centred.
        QTest::newRow("1000x800, A4 in a wider item")
                << false << QSizeF(1000, 800) << 704.0 << a4 << 994.0 << QSizeF(w704, 704)
                << (1000 - w704) / 2 << QRectF((994 - w704) / 2, 0, w704, 704) << 842.0 / 595;

        // Spread, 1440x900 with a strip 804 high: A4 fitted to 804.
        const double w804 = 804.0 * 595 / 842;
        QTest::newRow("spread 1440x900, A4")
                << true << QSizeF(1440, 900) << 804.0 << a4 << w804 + 16 << QSizeF(w804, 804)
                << (1440 - 2 * w804) / 2 - 16 << QRectF(16, 0, w804, 804) << 842.0 / 595;
        // A page that fits the box as it is keeps the numbers of a 900 px box.
        QTest::newRow("spread 1440x900, small page enlarged")
                << true << QSizeF(1440, 900) << 804.0 << QSizeF(300, 420) << 466.0
                << QSizeF(450, 630) << 254.0 << QRectF(16, 87, 450, 630) << 1.4;
        // A5 in an A4 spread: its enlarged size, at the item's right-hand end.
        QTest::newRow("spread 1440x900, A5 in an A4 item")
                << true << QSizeF(1440, 900) << 804.0 << QSizeF(420, 595) << w804 + 16
                << QSizeF(420, 595) << 1440.0 / 2 - 420 - 16
                << QRectF(w804 + 16 - 420, (804 - 595) / 2.0, 420, 595) << 595.0 / 420;
        // The landscape page of an A4 spread: fitted into its half of the window less the gap
        // (so that two such pages fit side by side), then shrunk into its slot after the gap.
        const double landH = w804 * 842 / 1190;
        QTest::newRow("spread 1440x900, landscape in an A4 item")
                << true << QSizeF(1440, 900) << 804.0 << QSizeF(1190, 842) << w804 + 16
                << QSizeF(704, 704.0 * 842 / 1190) << 0.0
                << QRectF(16, (804 - landH) / 2, w804, landH) << w804 / 1190;
    }
    void layoutPage()
    {
        QFETCH(bool, spread);
        QFETCH(QSizeF, window);
        QFETCH(double, stripHeight);
        QFETCH(QSizeF, page);
        QFETCH(double, extent);
        QFETCH(QSizeF, fitted);
        QFETCH(double, padding);
        QFETCH(QRectF, rect);
        QFETCH(double, ratio);

        PdfDisplayState display;
        display.setSpread(spread);
        display.setWindowWidth(window.width());
        display.setWindowHeight(window.height());
        display.setStripHeight(stripHeight);
        const PdfDisplayState::PageLayout layout = display.layoutPage(page, extent);
        QVERIFY2(qAbs(layout.fitted.width() - fitted.width()) < 0.1
                         && qAbs(layout.fitted.height() - fitted.height()) < 1e-9,
                 qPrintable(QStringLiteral("fitted %1 x %2")
                                    .arg(layout.fitted.width())
                                    .arg(layout.fitted.height())));
        QCOMPARE(layout.padding, qMax(0.0, padding));
        QCOMPARE(layout.pageRect, rect);
        QCOMPARE(layout.pixelRatio, ratio);
        // Whole, in its slot, undistorted.
        const QRectF slot = spread ? QRectF(kSpreadPageGap, 0, extent - kSpreadPageGap, stripHeight)
                                   : QRectF(0, 0, extent, stripHeight);
        QVERIFY(slot.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(layout.pageRect));
        QVERIFY(qAbs(layout.pageRect.width() / layout.pageRect.height()
                     - page.width() / page.height())
                < 1e-9);
    }

    void itemExtentFollowsTheLayout_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<double>("extent");
        // No reader state: no page measured yet.
        QTest::newRow("single") << false << 1000.0;
        QTest::newRow("spread") << true << 1016.0;
    }
    void itemExtentFollowsTheLayout()
    {
        QFETCH(bool, spread);
        QFETCH(double, extent);
        PdfDisplayState display;
        display.setWindowWidth(1000);
        display.setSpread(spread);
        QCOMPARE(display.itemExtent(), extent);
    }

    // The strip's unit and padding follow the page in focus, whatever order the pages around it
    // are laid out in: a book of A4 pages with a landscape two-page spread at page 4.
    void unitFollowsTheFocusedPage_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QList<qint64>>("order");
        for (const bool spread : {false, true}) {
            const char *name = spread ? "spread" : "single";
            QTest::addRow("%s, landscape laid out last", name)
                    << spread << QList<qint64>{1, 2, 3, 4};
            QTest::addRow("%s, landscape laid out first", name)
                    << spread << QList<qint64>{4, 3, 1, 2};
            QTest::addRow("%s, focused page laid out between", name)
                    << spread << QList<qint64>{2, 1, 4};
        }
    }
    void unitFollowsTheFocusedPage()
    {
        QFETCH(bool, spread);
        QFETCH(QList<qint64>, order);
        const QSizeF a4{595, 842};
        const QSizeF landscape{1190, 842};
        const auto sizeOf = [&](qint64 page) { return page == 4 ? landscape : a4; };

        QQmlEngine engine;
        PdfStateProvider *state = PdfStateProvider::of(&engine);
        state->setTotalPage(9);
        auto *display = new PdfDisplayState;
        display->setParent(&engine);
        QQmlEngine::setContextForObject(display, engine.rootContext());
        static_cast<QQmlParserStatus *>(display)->classBegin();
        display->setWindowWidth(1000);
        display->setWindowHeight(800);
        display->setStripHeight(704);
        display->setSpread(spread);
        static_cast<QQmlParserStatus *>(display)->componentComplete();
        for (const qint64 page : order) {
            auto *layout = new PdfPageLayout(&engine);
            layout->setDisplay(display);
            layout->setPageNumber(page);
            layout->setPageSize(sizeOf(page));
            static_cast<QQmlParserStatus *>(layout)->componentComplete();
        }
        // The record after every publication scheduled for the frame has run.
        const auto published = [&](qint64 page) {
            const auto own = display->layoutPage(sizeOf(page), display->itemExtent());
            return state->scaledPageWidth() == own.fitted.width()
                   && state->horizontalPadding() == own.padding
                   && own.pageRect.size() == own.fitted;
        };

        QTRY_VERIFY(published(1));
        QCoreApplication::processEvents();
        QVERIFY(published(1));
        // Turned onto the landscape page: its own width, so a whole item for it (wider than an
        // A4 page's on its own; in the spread both fill their half of the window here).
        state->setCurrentPage(4);
        QTRY_VERIFY(published(4));
        if (!spread)
            QVERIFY(state->scaledPageWidth()
                    > display->layoutPage(a4, display->itemExtent()).fitted.width());
        // And back.
        state->setCurrentPage(2);
        QTRY_VERIFY(published(2));
        QCoreApplication::processEvents();
        QVERIFY(published(2));
    }
};

QTEST_MAIN(TestPdfDisplayState)
#include "tst_pdf_display_state.moc"
