// SPDX-License-Identifier: AGPL-3.0-or-later
// The whole interface in an offscreen window, through the real rendering layer: choose a book on
// the home screen, read it right to left in the single-page strip and in the spread layout, move
// with the navigation bar, the wheel and the double tap, and close it again.

#include "app/reader_fixture.h"

#include "files/pdf_fixtures.h"
#include "l10n/l10n.h"
#include "platform/platform_services.h"

#include <QAccessible>
#include <QMatrix4x4>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

/// A4 in points.
const QSizeF kA4{595, 842};
/// The strip's height between the reader's bars (48 px each) in a window `windowHeight` high: the
/// height pages are fitted to wherever it is lower than H - 50.
double stripHeight(double windowHeight)
{
    return windowHeight - 96;
}

/// How long a test waits to see that a page turn does NOT come: turns from taps, wheels and keys
/// come at once, and a drag's at the latest when its 500 ms snap animation ends.
constexpr int kNoTurnWithinMs = 700;

/// Whether page `page` is drawn in the middle of the window, `middle` px from its left edge.
bool centred(const Reader &reader, int page, double middle)
{
    PdfTexture *texture = reader.texture(page);
    return texture && qAbs(reader.sceneRect(texture).center().x() - middle) < 1;
}

} // namespace

class TestReaderScene : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_book; // 8 A4 pages
    QString m_small; // 5 small pages: enlarged in spreads
    QString m_single; // one page

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_book = m_dir.filePath(u"book.pdf"_s);
        QVERIFY(pdftest::writeBook(m_book, QList<QSizeF>(8, kA4)));
        m_small = m_dir.filePath(u"small.pdf"_s);
        QVERIFY(pdftest::writeBook(m_small, QList<QSizeF>(5, QSizeF(300, 420))));
        m_single = m_dir.filePath(u"single.pdf"_s);
        QVERIFY(pdftest::writeBook(m_single, {kA4}));
    }

    void readsRightToLeftOnTouchLayout()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;

        // Page 1 is rendered, centred, and page 2 lies to its left.
        QTRY_VERIFY(reader.texture(1) && reader.texture(1)->isReady());
        const double fitted = stripHeight(800) * 595.0 / 842.0;
        QTRY_COMPARE(reader.state()->scaledPageWidth(), fitted);
        QTRY_COMPARE(reader.state()->horizontalPadding(), (1280 - fitted) / 2);
        QTRY_VERIFY(qAbs(reader.sceneRect(reader.texture(1)).center().x() - 640) < 1);
        QCOMPARE(reader.state()->currentPage(), 1);
        QTRY_COMPARE(reader.indicator(), u"Page 1 - 2 / 8"_s);

        // Dragging the pages rightwards brings page 2 into view.
        reader.drag(int(fitted * 0.7));
        QTRY_COMPARE(reader.state()->currentPage(), 2);
        QTRY_VERIFY(reader.texture(2)
                    && qAbs(reader.sceneRect(reader.texture(2)).center().x() - 640) < 1);
        QTRY_COMPARE(reader.indicator(), u"Page 2 - 3 / 8"_s);

        // A short drag snaps back: page 2 comes back to rest in the middle, and no turn is
        // reported on the way.
        QQuickItem *list = reader.find(u"pageList"_s);
        QVERIFY(list);
        QSignalSpy turned(reader.state(), &PdfStateProvider::currentPageChanged);
        reader.drag(int(fitted * 0.2));
        QVERIFY(!centred(reader, 2, 640));
        QTRY_VERIFY2(!list->property("moving").toBool() && centred(reader, 2, 640),
                     qPrintable(u"at rest: %1, on page %2"_s.arg(!list->property("moving").toBool())
                                        .arg(reader.state()->currentPage())));
        QVERIFY(!turned.wait(kNoTurnWithinMs));
        QCOMPARE(turned.count(), 0);
        QCOMPARE(reader.state()->currentPage(), 2);

        // Go to page 5 with the dialog and the keyboard: page 5 is shown, not page 5 x W / page width.
        reader.goToPageWithDialog(Qt::Key_5);
        QTRY_COMPARE(reader.state()->currentPage(), 5);
        QTRY_VERIFY(reader.texture(5)
                    && qAbs(reader.sceneRect(reader.texture(5)).center().x() - 640) < 1);

        reader.click(u"lastPageButton"_s);
        QTRY_COMPARE(reader.state()->currentPage(), 8);
        reader.click(u"firstPageButton"_s);
        QTRY_COMPARE(reader.state()->currentPage(), 1);

        // Double tap zooms every page 2x about the tap and stops the strip from scrolling.
        const QPoint tap(640, 400);
        QTest::mouseDClick(reader.window, Qt::LeftButton, {}, tap);
        QTRY_VERIFY(reader.state()->isZooming());
        const double restingX = list->property("contentX").toDouble();
        turned.clear();
        reader.drag(400);
        // The drag pans the pages, not the strip; no turn comes within a snap animation's time.
        QCOMPARE(list->property("contentX").toDouble(), restingX);
        QVERIFY(!turned.wait(kNoTurnWithinMs));
        QCOMPARE(turned.count(), 0);
        QCOMPARE(reader.state()->currentPage(), 1);
        QTest::mouseDClick(reader.window, Qt::LeftButton, {}, tap);
        QTRY_VERIFY(!reader.state()->isZooming());
        reader.drag(int(fitted * 0.7));
        QTRY_COMPARE(reader.state()->currentPage(), 2);

        // Close: back home, the reading position reset, the measured layout kept.
        const double padding = reader.state()->horizontalPadding();
        reader.click(u"closeButton"_s);
        QTRY_VERIFY(!reader.readerScreen());
        QCOMPARE(reader.state()->currentPage(), 1);
        QCOMPARE(reader.state()->totalPages(), 1);
        QCOMPARE(reader.state()->scaledPageWidth(), fitted);
        QCOMPARE(reader.state()->horizontalPadding(), padding);
    }

    // A drag that ends between pages snaps with its animation, or, while the user asks for
    // reduced motion, goes straight to the page: the setting is followed while the reader runs.
    void snapFollowsReducedMotion()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;
        auto *appearance = static_cast<testing::FixedAppearance *>(
                PlatformServices::of(reader.engine.get())->appearance());
        QQuickItem *list = reader.find(u"pageList"_s);
        QVERIFY(list);
        const double fitted = stripHeight(800) * 595.0 / 842.0;
        QTRY_VERIFY(centred(reader, 1, 640));
        for (const bool reduced : {false, true, false}) {
            appearance->setReducedMotion(reduced);
            QTRY_VERIFY(!list->property("moving").toBool());
            // A short drag: the list comes back to page 1, in the animation's many steps or in
            // one (a second for the Flickable's own rounding to a whole pixel).
            reader.drag(int(fitted * 0.3));
            QSignalSpy moved(list, SIGNAL(contentXChanged()));
            QTRY_VERIFY(!list->property("moving").toBool() && centred(reader, 1, 640));
            QCOMPARE(reader.state()->currentPage(), 1);
            if (reduced)
                QVERIFY2(moved.count() <= 2, qPrintable(u"%1 steps back"_s.arg(moved.count())));
            else
                QVERIFY2(moved.count() > 5, qPrintable(u"%1 steps back"_s.arg(moved.count())));
        }
    }

    void doubleTapZoomsAboutThePointUnderThePointer_data()
    {
        QTest::addColumn<QSize>("window");
        // Where the second tap comes down, as a share of the page's drawn width and height; shares
        // outside 0 .. 1 fall beside the page.
        QTest::addColumn<QPointF>("share");
        // Whether the tap lies on the page, so that its point stays under the pointer.
        QTest::addColumn<bool>("onPage");
        const QList<std::pair<const char *, QSize>> windows{{"wide", QSize(1400, 1000)},
                                                            {"tall", QSize(800, 1200)},
                                                            {"phone", QSize(400, 600)}};
        for (const auto &[name, size] : windows) {
            QTest::addRow("%s, middle", name) << size << QPointF(0.5, 0.5) << true;
            QTest::addRow("%s, near the top left", name) << size << QPointF(0.1, 0.15) << true;
            QTest::addRow("%s, near the bottom right", name) << size << QPointF(0.9, 0.8) << true;
            QTest::addRow("%s, beside the page", name) << size << QPointF(-0.02, 0.5) << false;
        }
    }

    // The point of the page under the pointer stays under it, in a window of any shape, and the
    // zoomed page covers the whole of its box; a tap beside the page zooms about its nearest edge.
    void doubleTapZoomsAboutThePointUnderThePointer()
    {
        QFETCH(QSize, window);
        QFETCH(QPointF, share);
        QFETCH(bool, onPage);
        Reader reader(RunningPlatform::Linux, window, m_book);
        if (!reader.showAndOpen(8))
            return;
        QTRY_VERIFY(centred(reader, 1, window.width() / 2.0));
        PdfTexture *texture = reader.texture(1);
        const QRectF box = reader.sceneRect(texture->parentItem());
        const QRectF before = reader.sceneRect(texture);
        const QPoint tap = (before.topLeft()
                            + QPointF(share.x() * before.width(), share.y() * before.height()))
                                   .toPoint();
        QVERIFY(tap.x() >= 0);
        const QPointF pagePointBefore = (QPointF(tap) - before.topLeft()) / before.width();

        QTest::mouseDClick(reader.window, Qt::LeftButton, {}, tap);
        QTRY_VERIFY(reader.state()->isZooming());
        const QRectF after = reader.sceneRect(texture);
        QCOMPARE(after.width(), 2 * before.width());
        QVERIFY2(after.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                 qPrintable(u"zoomed to %1,%2 %3x%4, its box %5,%6 %7x%8"_s.arg(after.x())
                                    .arg(after.y())
                                    .arg(after.width())
                                    .arg(after.height())
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())));
        if (onPage) {
            const QPointF pagePointAfter = (QPointF(tap) - after.topLeft()) / after.width();
            QVERIFY(qAbs(pagePointAfter.x() - pagePointBefore.x()) < 0.01);
            QVERIFY(qAbs(pagePointAfter.y() - pagePointBefore.y()) < 0.01);
        }
    }

    void pinchZoomsAndDragPansThePages()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;
        QTRY_VERIFY(reader.texture(1));
        auto *zoom = reader.readerScreen()
                             ->property("strip")
                             .value<QObject *>()
                             ->property("display")
                             .value<QObject *>()
                             ->property("transformController")
                             .value<QObject *>();
        QVERIFY(zoom);
        static QPointingDevice *fingers = QTest::createTouchDevice();
        const QPoint centre = reader.sceneRect(reader.texture(1)).center().toPoint();

        // Two fingers moving apart, one above the other: the pages zoom, within 1 .. 4.
        QTest::touchEvent(reader.window, fingers)
                .press(0, centre - QPoint(0, 40), reader.window)
                .press(1, centre + QPoint(0, 40), reader.window);
        for (int step = 1; step <= 12; ++step) {
            QVERIFY(nextFrame(reader.window));
            QTest::touchEvent(reader.window, fingers)
                    .move(0, centre - QPoint(0, 40 + 10 * step), reader.window)
                    .move(1, centre + QPoint(0, 40 + 10 * step), reader.window);
        }
        QTest::touchEvent(reader.window, fingers)
                .release(0, centre - QPoint(0, 160), reader.window)
                .release(1, centre + QPoint(0, 160), reader.window);
        QTRY_VERIFY2(zoom->property("scale").toDouble() > 2.5,
                     qPrintable(QString::number(zoom->property("scale").toDouble())));
        QVERIFY(zoom->property("scale").toDouble() <= 4.0);

        // One finger on the zoomed page pans it, at the same scale.
        const double scale = zoom->property("scale").toDouble();
        const QMatrix4x4 before = zoom->property("matrix").value<QMatrix4x4>();
        QTest::touchEvent(reader.window, fingers).press(0, centre, reader.window);
        for (int step = 1; step <= 8; ++step) {
            QVERIFY(nextFrame(reader.window));
            QTest::touchEvent(reader.window, fingers)
                    .move(0, centre + QPoint(0, 10 * step), reader.window);
        }
        QTest::touchEvent(reader.window, fingers).release(0, centre + QPoint(0, 80), reader.window);
        QTRY_VERIFY(zoom->property("matrix").value<QMatrix4x4>() != before);
        QCOMPARE(zoom->property("scale").toDouble(), scale);
        QCOMPARE(reader.state()->currentPage(), 1);
    }

    // Zoomed, only the page in view asks for its sharp part, so that it has a render thread at
    // once; the strip's other pages share the zoom and ask when a turn brings them into view.
    void zoomedPartIsAskedForThePageInView()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;
        QTRY_VERIFY(reader.texture(1) && reader.texture(1)->isReady() && reader.texture(2));
        QTRY_VERIFY(reader.idle());

        QTest::mouseDClick(reader.window, Qt::LeftButton, {}, QPoint(640, 400));
        QTRY_VERIFY(reader.texture(1)->detailShown());
        QVERIFY(reader.texture(1)->isZoomSettled()); // a double tap: asked for without waiting
        QVERIFY(reader.texture(2));
        QVERIFY(!reader.texture(2)->detailRequest());
        QTRY_VERIFY(reader.idle());

        QTest::keyClick(reader.window, Qt::Key_Left);
        QTRY_COMPARE(reader.state()->currentPage(), 2);
        QTRY_VERIFY(reader.texture(2)->detailShown());
        QCOMPARE(reader.texture(2)->detailRequest()->region,
                 reader.texture(1)->detailRequest()->region);
    }

    void unopenableFileEndsOnTheHomeScreen()
    {
        const QString broken = m_dir.filePath(u"broken.pdf"_s);
        QVERIFY(pdftest::writeFile(broken, "this is not a PDF at all"));
        Reader reader(RunningPlatform::Linux, QSize(800, 600), broken);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        // The dialog is made when a file first fails to open, not with the home screen.
        QVERIFY(!reader.find<QObject>(u"openFailedDialog"_s));
        QTest::mouseClick(reader.window, Qt::LeftButton, {}, QPoint(400, 300));
        QObject *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = reader.find<QObject>(u"openFailedDialog"_s)), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 5000);
        QTRY_VERIFY(!reader.readerScreen());
        QCOMPARE(reader.log->lines.size(), 1);
        QVERIFY(!reader.log->lines.first().isEmpty());
        reader.click(u"openFailedOk"_s);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The home screen still opens the next file.
        QCOMPARE(reader.dialog->opened, 1);
        QTest::mouseClick(reader.window, Qt::LeftButton, {}, QPoint(400, 300));
        QTRY_COMPARE(reader.dialog->opened, 2);
    }

    void spreadLayoutGeometry_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("fittedWidth");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("rightPageLeft");

        // Pages are fitted to the strip's height where it is lower than H - 50 (the rows for
        // landscape windows: 804 and 704 px rather than 850 and 750), so that no page edge is cut.
        const double a4In900 = stripHeight(900) * 595.0 / 842.0;
        QTest::newRow("A4 in 1440x900") << u"book"_s << QSize(1440, 900) << a4In900
                                        << (1440 - 2 * a4In900) / 2 - 16 << 736.0;
        QTest::newRow("small pages enlarged")
                << u"small"_s << QSize(1440, 900) << 450.0 << 254.0 << 736.0;
        const double a4In800 = stripHeight(800) * 595.0 / 842.0;
        QTest::newRow("A4 in 1200x800") << u"book"_s << QSize(1200, 800) << a4In800
                                        << (1200 - 2 * a4In800) / 2 - 16 << 616.0;
    }
    void spreadLayoutGeometry()
    {
        QFETCH(QString, book);
        QFETCH(QSize, window);
        QFETCH(double, fittedWidth);
        QFETCH(double, padding);
        QFETCH(double, rightPageLeft);
        Reader reader(RunningPlatform::MacOS, window, book == u"small" ? m_small : m_book);
        if (!reader.showAndOpen(book == u"small" ? 5 : 8))
            return;
        QTRY_COMPARE(reader.state()->scaledPageWidth(), fittedWidth);
        QTRY_COMPARE(reader.state()->horizontalPadding(), padding);
        // Page 1 on the right, page 2 on the left, 16 px gap at the left of each page.
        QTRY_VERIFY(reader.texture(1) && reader.texture(2));
        QTRY_VERIFY2(qAbs(reader.sceneRect(reader.texture(1)).left() - rightPageLeft) < 1,
                     qPrintable(QString::number(reader.sceneRect(reader.texture(1)).left())));
        QVERIFY(qAbs(reader.sceneRect(reader.texture(2)).right() - (window.width() / 2.0)) < 1);
    }

    void spreadWheelPaging()
    {
        Reader reader(RunningPlatform::MacOS, QSize(1440, 900), m_book);
        if (!reader.showAndOpen(8))
            return;
        const double fitted = stripHeight(900) * 595.0 / 842.0;
        QTRY_COMPARE(reader.state()->scaledPageWidth(), fitted);
        QTRY_COMPARE(reader.state()->horizontalPadding(), (1440 - 2 * fitted) / 2 - 16);
        // The wheel meets the strip as it is drawn with that layout.
        QVERIFY(nextFrame(reader.window));

        // A wheel turned away from the user (positive angle) scrolls up: back.
        const QPointF leftMargin(60, 450);
        QSignalSpy turned(reader.state(), &PdfStateProvider::currentPageChanged);
        reader.wheel(leftMargin, 120); // back at page 1: nothing
        QVERIFY(!turned.wait(kNoTurnWithinMs));
        QCOMPARE(turned.count(), 0);
        QCOMPARE(reader.state()->currentPage(), 1);
        reader.wheel(leftMargin, -120); // forward by one spread
        QTRY_COMPARE(reader.state()->currentPage(), 3);
        QTRY_COMPARE(reader.indicator(), u"Page 3 - 4 / 8"_s);
        reader.wheel(QPointF(1400, 450), -120);
        QTRY_COMPARE(reader.state()->currentPage(), 5);
        reader.wheel(leftMargin, 120);
        QTRY_COMPARE(reader.state()->currentPage(), 3);
        reader.wheel(QPointF(700, 70), -120); // the top band, over the pages
        QTRY_COMPARE(reader.state()->currentPage(), 5);
        reader.wheel(QPointF(700, 70), 120);
        QTRY_COMPARE(reader.state()->currentPage(), 3);

        // Over a page, away from the top and bottom bands: the page zooms, the spread stays.
        auto *zoom = qvariant_cast<QObject *>(reader.find<QObject>(u"readerScreen"_s)
                                                      ->property("strip")
                                                      .value<QObject *>()
                                                      ->property("display")
                                                      .value<QObject *>()
                                                      ->property("transformController"));
        QVERIFY(zoom);
        reader.wheel(QPointF(1000, 450), 120);
        QTRY_VERIFY(zoom->property("scale").toDouble() > 1.2);
        QCOMPARE(reader.state()->currentPage(), 3);
        zoom->setProperty("matrix", QMatrix4x4());

        // The last spread: forward does nothing more.
        reader.click(u"lastPageButton"_s);
        QTRY_COMPARE(reader.state()->currentPage(), 7);
        turned.clear();
        reader.wheel(leftMargin, -120);
        QVERIFY(!turned.wait(kNoTurnWithinMs));
        QCOMPARE(turned.count(), 0);
        QCOMPARE(reader.state()->currentPage(), 7);

        // Go to page 5 shows page 5 as the right-hand page.
        reader.goToPageWithDialog(Qt::Key_5);
        QTRY_COMPARE(reader.state()->currentPage(), 5);
        QTRY_VERIFY(reader.texture(5)
                    && qAbs(reader.sceneRect(reader.texture(5)).left() - 736) < 1);
        reader.click(u"firstPageButton"_s);
        QTRY_COMPARE(reader.state()->currentPage(), 1);
    }

    void oneTouchPageDocumentLastPage()
    {
        Reader reader(RunningPlatform::MacOS, QSize(1440, 900), m_single);
        if (!reader.showAndOpen(1))
            return;
        QTRY_VERIFY(reader.texture(1) && reader.texture(1)->isReady());
        QTRY_VERIFY(qAbs(reader.sceneRect(reader.texture(1)).left() - 736) < 1);
        QSignalSpy turned(reader.state(), &PdfStateProvider::currentPageChanged);
        reader.click(u"lastPageButton"_s);
        QVERIFY(!turned.wait(kNoTurnWithinMs));
        QCOMPARE(turned.count(), 0);
        QCOMPARE(reader.state()->currentPage(), 1);
    }

    // The program's controls are the Material ones, whatever the platform's default style.
    void usesTheMaterialStyle()
    {
        Reader reader(RunningPlatform::Linux, QSize(800, 600), m_book);
        QVERIFY(reader.window);
        QCOMPARE(QQuickStyle::name(), u"Material"_s);
    }

    // The reader is in place as soon as it is pushed, and the home screen as soon as it is back:
    // no slide between them delays the first page.
    void screensChangeAtOnce()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        QObject *navigator = reader.find<QObject>(u"navigator"_s);
        QTest::mouseClick(reader.window, Qt::LeftButton, {}, QPoint(640, 400));
        QTRY_VERIFY(reader.readerScreen());
        auto *screen = qobject_cast<QQuickItem *>(reader.readerScreen());
        QVERIFY(!navigator->property("busy").toBool());
        QCOMPARE(screen->x(), 0.0);
        QCOMPARE(screen->opacity(), 1.0);
        reader.click(u"closeButton"_s);
        QTRY_VERIFY(!reader.readerScreen());
        QVERIFY(!navigator->property("busy").toBool());
        QCOMPARE(reader.find(u"homePage"_s)->x(), 0.0);
        QCOMPARE(reader.find(u"homePage"_s)->opacity(), 1.0);
    }

    // From its first frame the reader shows the book as it is: the indicator counts the book's
    // pages and page 1 sits where it stays, in the first book of a run as in a later one. Each
    // frame is taken as it is synchronised to be drawn.
    void firstFramesShowTheBookAsItIs_data()
    {
        QTest::addColumn<RunningPlatform::Kind>("platform");
        QTest::newRow("one page") << RunningPlatform::Android;
        QTest::newRow("spread") << RunningPlatform::MacOS;
    }
    void firstFramesShowTheBookAsItIs()
    {
        QFETCH(RunningPlatform::Kind, platform);
        Reader reader(platform, QSize(1440, 900), m_book);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        struct Frame
        {
            QString indicator;
            QRectF page;
        };
        QList<Frame> frames;
        connect(
                reader.window, &QQuickWindow::beforeSynchronizing, this,
                [&] {
                    if (reader.readerScreen()) {
                        PdfTexture *page = reader.texture(1);
                        frames.append(
                                {reader.indicator(), page ? reader.sceneRect(page) : QRectF()});
                    }
                },
                Qt::DirectConnection);
        for (int book = 1; book <= 2; ++book) {
            frames.clear();
            reader.open(8);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(reader.pageShown(1));
            QVERIFY(nextFrame(reader.window));
            const Frame last = frames.constLast();
            QVERIFY2(last.indicator.endsWith(u" / 8"_s), qPrintable(last.indicator));
            for (const Frame &frame : std::as_const(frames)) {
                QCOMPARE(frame.indicator, last.indicator);
                QCOMPARE(frame.page, last.page);
            }
            reader.close();
            QTRY_VERIFY(!reader.readerScreen());
        }
    }

    // With a long book open at page 1 and nothing changing, the window stops drawing frames, and
    // the pages at the book's far end are neither made nor rendered.
    void restsOnceTheFirstPageIsShown()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath(u"long.pdf"_s);
        QVERIFY(pdftest::writeBook(book, QList<QSizeF>(60, kA4)));
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), book);
        if (!reader.showAndOpen(60))
            return;
        QTRY_VERIFY(reader.texture(1) && reader.texture(1)->isReady());

        // Some half second passes without a frame.
        QSignalSpy frames(reader.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.wait(500), 10000);
        QVERIFY(!reader.texture(60));
    }

    void screenReaderNames_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pages"); // before the turn
        QTest::addColumn<QString>("turned"); // after it
        QTest::addColumn<QSize>("window");
        QTest::newRow("en") << u"en"_s << u"Page number"_s << u"Page 1 - 2 / 8"_s
                            << u"Page 2 - 3 / 8"_s << QSize(1280, 800);
        QTest::newRow("ja") << u"ja"_s << u"ページ番号"_s << u"ページ 1 - 2 / 8"_s
                            << u"ページ 2 - 3 / 8"_s << QSize(1280, 800);
        // A window too narrow for the indicator's word still names the pages with it.
        QTest::newRow("th, narrow") << u"th"_s << u"เลขหน้า"_s << u"หน้า 1 - 2 / 8"_s
                                    << u"หน้า 2 - 3 / 8"_s << QSize(380, 700);
    }

    // What a screen reader finds: the pages in the window's accessibility tree as one picture
    // named as the indicator names them, holding the keys; a turn renames them; the go-to-page
    // field has a name of its own, in the interface's language.
    void screenReaderNames()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, pages);
        QFETCH(QString, turned);
        QFETCH(QSize, window);
        Reader reader(RunningPlatform::Linux, window, m_book);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        L10n::of(reader.engine.get())->setPreferredLocales({locale});
        reader.open(8);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *area = reader.readerScreen()->findChild<QQuickItem *>(u"pages"_s);
        QVERIFY(area);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(area);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Graphic);
        QTRY_COMPARE(face->text(QAccessible::Name), pages);
        QVERIFY(face->state().focusable);
        QVERIFY(face->state().focused);
        // In the tree: its ancestors lead up to the window, each listing the one below.
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(reader.window);
        QAccessibleInterface *child = face;
        for (QAccessibleInterface *up = face->parent(); up; child = up, up = up->parent()) {
            QVERIFY2(up->indexOfChild(child) >= 0, qPrintable(up->text(QAccessible::Name)));
            if (up == root)
                break;
        }
        QCOMPARE(child->parent(), root);

        // The offscreen platform has no screen reader to tell of the new name (QAccessible is not
        // active there): the end-to-end test hears it through AT-SPI.
        QTest::keyClick(reader.window, Qt::Key_Left);
        QTRY_COMPARE(face->text(QAccessible::Name), turned);

        reader.click(u"pageIndicator"_s);
        QQuickItem *entry = reader.find(u"goToPageField"_s);
        QTRY_VERIFY(entry && entry->hasActiveFocus());
        QAccessibleInterface *entryFace = QAccessible::queryAccessibleInterface(entry);
        QVERIFY(entryFace);
        QCOMPARE(entryFace->role(), QAccessible::EditableText);
        QCOMPARE(entryFace->text(QAccessible::Name), field);
    }
};

QTEST_MAIN(TestReaderScene)
#include "tst_reader_scene.moc"
