// SPDX-License-Identifier: AGPL-3.0-or-later
// The bitmap size rule (with its cap for pages no texture can hold) and the order in which the
// render queue serves pages.

#include "queue/pdf_render_request.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace sorin;

class TestPdfRenderRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bitmapSize_data();
    void bitmapSize();
    void drawnBitmapSize_data();
    void drawnBitmapSize();
    void renderOrder();
    void outOfReach_data();
    void outOfReach();
    void prefetchWindow_data();
    void prefetchWindow();
    void zoomDetail_data();
    void zoomDetail();
};

void TestPdfRenderRequest::bitmapSize_data()
{
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("expected");

    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();

    // Ordinary pages: the exact rule, each side truncated.
    QTest::newRow("A4 at height/width") << QSizeF(595, 842) << 842.0 / 595 << QSize(842, 1191);
    QTest::newRow("A4 at 1") << QSizeF(595, 842) << 1.0 << QSize(595, 842);
    QTest::newRow("manga scan at height/width")
            << QSizeF(768, 1104) << 1104.0 / 768 << QSize(1104, 1587);
    QTest::newRow("fractions truncated") << QSizeF(100.9, 50.99) << 1.0 << QSize(100, 50);
    QTest::newRow("exactly at both limits") << QSizeF(8192, 4096) << 1.0 << QSize(8192, 4096);

    // Too large for a texture: scaled down, keeping the shape.
    QTest::newRow("14400 x 14400 points") << QSizeF(14400, 14400) << 1.0 << QSize(5792, 5792);
    QTest::newRow("800 x 20000 strip at height/width")
            << QSizeF(800, 20000) << 25.0 << QSize(327, 8192);
    QTest::newRow("one pixel too wide") << QSizeF(8193, 100) << 1.0 << QSize(8192, 99);
    QTest::newRow("too many pixels, sides fine") << QSizeF(8000, 8000) << 1.0 << QSize(5792, 5792);

    // Nothing to render.
    QTest::newRow("zero width") << QSizeF(0, 842) << 1.0 << QSize();
    QTest::newRow("negative height") << QSizeF(595, -842) << 1.0 << QSize();
    QTest::newRow("NaN width") << QSizeF(nan, 842) << 1.0 << QSize();
    QTest::newRow("infinite height") << QSizeF(595, inf) << 1.0 << QSize();
    QTest::newRow("zero ratio") << QSizeF(595, 842) << 0.0 << QSize();
    QTest::newRow("negative ratio") << QSizeF(595, 842) << -1.0 << QSize();
    QTest::newRow("NaN ratio") << QSizeF(595, 842) << nan << QSize();
    QTest::newRow("infinite ratio") << QSizeF(595, 842) << inf << QSize();
    QTest::newRow("product overflows") << QSizeF(1e300, 1e300) << 1e10 << QSize();
    QTest::newRow("under a pixel wide") << QSizeF(0.5, 842) << 1.0 << QSize();
    QTest::newRow("under a pixel wide once capped") << QSizeF(1, 1e7) << 1.0 << QSize();
}

void TestPdfRenderRequest::bitmapSize()
{
    QFETCH(QSizeF, pageSize);
    QFETCH(qreal, ratio);
    QFETCH(QSize, expected);

    const QSize size = pdfBitmapSize(pageSize, ratio);
    QCOMPARE(size, expected);
    if (size.isEmpty())
        return;
    QVERIFY(size.width() <= kPdfMaxBitmapSide && size.height() <= kPdfMaxBitmapSide);
    QVERIFY(qint64(size.width()) * size.height() <= kPdfMaxBitmapPixels);
    // The shape is kept to within the truncation of one pixel.
    const qreal aspect = pageSize.width() / pageSize.height();
    QVERIFY(std::abs(size.width() - size.height() * aspect) < 1.0 + aspect);
}

void TestPdfRenderRequest::drawnBitmapSize_data()
{
    QTest::addColumn<QSizeF>("drawnSize");
    QTest::addColumn<qreal>("density");
    QTest::addColumn<QSize>("expected");

    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();

    // A scanned page fitted into a 1400 x 1000 window: its device pixels, each side rounded (not
    // the 1104 x 1587 of height / width pixels per point).
    QTest::newRow("manga page fitted") << QSizeF(628.6, 903.6) << 1.0 << QSize(629, 904);
    QTest::newRow("rounded down") << QSizeF(628.4, 903.4) << 1.0 << QSize(628, 903);
    QTest::newRow("whole pixels") << QSizeF(390, 552) << 1.0 << QSize(390, 552);
    QTest::newRow("density 2") << QSizeF(390, 551.9) << 2.0 << QSize(780, 1104);
    QTest::newRow("density 1.5") << QSizeF(300.5, 400.1) << 1.5 << QSize(451, 600);
    QTest::newRow("capped") << QSizeF(9000, 9000) << 1.0 << QSize(5792, 5792);
    QTest::newRow("under half a pixel") << QSizeF(0.4, 842) << 1.0 << QSize();
    QTest::newRow("empty") << QSizeF(0, 0) << 1.0 << QSize();
    QTest::newRow("NaN height") << QSizeF(595, nan) << 1.0 << QSize();
    QTest::newRow("NaN density") << QSizeF(595, 842) << nan << QSize();
}

void TestPdfRenderRequest::drawnBitmapSize()
{
    QFETCH(QSizeF, drawnSize);
    QFETCH(qreal, density);
    QFETCH(QSize, expected);
    QCOMPARE(pdfDrawnBitmapSize(drawnSize, density), expected);
}

void TestPdfRenderRequest::renderOrder()
{
    // Nearest first; of two pages equally far, the next one in reading direction first.
    QList<int> pages{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const auto byRank = [](int focus) {
        return [focus](int a, int b) {
            return PdfRenderOrder::rank(a, focus) < PdfRenderOrder::rank(b, focus);
        };
    };
    std::sort(pages.begin(), pages.end(), byRank(5));
    QCOMPARE(pages, (QList<int>{5, 6, 4, 7, 3, 8, 2, 9, 1, 10}));

    // No page in view yet: reading order.
    std::sort(pages.begin(), pages.end(), byRank(0));
    QCOMPARE(pages, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Far apart pages of a huge document do not overflow.
    QVERIFY(PdfRenderOrder::rank(std::numeric_limits<int>::max(), 1) > PdfRenderOrder::rank(2, 1));
}

void TestPdfRenderRequest::outOfReach_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("outOfReach");

    const int keep = PdfRenderOrder::kKeepDistance;
    QTest::newRow("in view") << 10 << 10 << false;
    QTest::newRow("last page kept ahead") << 10 + keep << 10 << false;
    QTest::newRow("first page dropped ahead") << 11 + keep << 10 << true;
    QTest::newRow("last page kept behind") << 10 - keep << 10 << false;
    QTest::newRow("first page dropped behind") << 9 - keep << 10 << true;
    QTest::newRow("no page in view yet") << 1000 << 0 << false;
    QTest::newRow("huge document") << std::numeric_limits<int>::max() << 1 << true;
}

void TestPdfRenderRequest::outOfReach()
{
    QFETCH(int, page);
    QFETCH(int, focus);
    QFETCH(bool, outOfReach);

    QCOMPARE(PdfRenderOrder::isOutOfReach(page, focus), outOfReach);
}

void TestPdfRenderRequest::prefetchWindow_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("mid-book: two behind, three ahead") << 10 << 100 << 8 << 13;
    QTest::newRow("first page") << 1 << 100 << 1 << 4;
    QTest::newRow("last page") << 100 << 100 << 98 << 100;
    QTest::newRow("one-page book") << 1 << 1 << 1 << 1;
    QTest::newRow("no page in view yet") << 0 << 100 << 1 << 0;
    QTest::newRow("at the end of a huge book")
            << std::numeric_limits<int>::max() << std::numeric_limits<int>::max()
            << std::numeric_limits<int>::max() - 2 << std::numeric_limits<int>::max();
}

// The pages rendered ahead, and the test that a page read or drawn belongs to them, are one window.
void TestPdfRenderRequest::prefetchWindow()
{
    QFETCH(int, focus);
    QFETCH(int, pageCount);
    QFETCH(int, first);
    QFETCH(int, last);

    QCOMPARE(PdfRenderOrder::prefetchWindow(focus, pageCount), std::make_pair(first, last));
    for (qint64 page : {qint64(first) - 1, qint64(first), qint64(last), qint64(last) + 1}) {
        if (page < 1 || page > pageCount)
            continue;
        QCOMPARE(PdfRenderOrder::isInPrefetchWindow(int(page), focus),
                 page >= first && page <= last);
    }
}

void TestPdfRenderRequest::zoomDetail_data()
{
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPointF>("translation");
    QTest::addColumn<qreal>("density");
    QTest::addColumn<QSize>("pixelSize"); // empty: no sharp part
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRectF>("itemRect");

    const QSizeF page(400, 500);
    QTest::newRow("not zoomed") << page << 1.0 << QPointF() << 1.0 << QSize() << QRect()
                                << QRectF();
    QTest::newRow("a zoom too small to show")
            << page << 1.04 << QPointF() << 1.0 << QSize() << QRect() << QRectF();
    // 2x about the middle: the middle quarter of the page is in view, at twice its size.
    QTest::newRow("2x about the middle")
            << page << 2.0 << QPointF(-200, -250) << 1.0 << QSize(800, 1000)
            << QRect(200, 250, 400, 500) << QRectF(100, 125, 200, 250);
    // 4x at the top-left corner, on a screen of density 2: the view's 400 x 500 logical pixels
    // are 800 x 1000 device pixels of a 3200 x 4000 page.
    QTest::newRow("4x at the corner, density 2")
            << page << 4.0 << QPointF(0, 0) << 2.0 << QSize(3200, 4000) << QRect(0, 0, 800, 1000)
            << QRectF(0, 0, 100, 125);
    // A transform that uncovers the item shows only what lies on the page.
    QTest::newRow("moved past the edge")
            << page << 2.0 << QPointF(100, 0) << 1.0 << QSize(800, 1000) << QRect(0, 0, 300, 500)
            << QRectF(0, 0, 150, 250);
    QTest::newRow("nothing of the page in view")
            << page << 2.0 << QPointF(500, 0) << 1.0 << QSize() << QRect() << QRectF();
    // A page larger than any bitmap: the part in view is capped around the view's middle.
    QTest::newRow("view wider than a bitmap")
            << QSizeF(3000, 1000) << 4.0 << QPointF(-6000, 0) << 3.0 << QSize(36000, 12000)
            << QRect(18000 + (9000 - 8192) / 2, 0, 8192, 3000)
            << QRectF(18404 / 12.0, 0, 8192 / 12.0, 250);
    QTest::newRow("NaN scale") << page << qQNaN() << QPointF() << 1.0 << QSize() << QRect()
                               << QRectF();
    QTest::newRow("empty item") << QSizeF(0, 500) << 2.0 << QPointF() << 1.0 << QSize() << QRect()
                                << QRectF();
}

void TestPdfRenderRequest::zoomDetail()
{
    QFETCH(QSizeF, item);
    QFETCH(qreal, scale);
    QFETCH(QPointF, translation);
    QFETCH(qreal, density);
    QFETCH(QSize, pixelSize);
    QFETCH(QRect, region);
    QFETCH(QRectF, itemRect);

    const std::optional<PdfZoomDetail> detail = pdfZoomDetail(item, scale, translation, density);
    QCOMPARE(detail.has_value(), !pixelSize.isEmpty());
    if (!detail)
        return;
    QCOMPARE(detail->pixelSize, pixelSize);
    QCOMPARE(detail->region, region);
    QCOMPARE(detail->itemRect, itemRect);
}

QTEST_APPLESS_MAIN(TestPdfRenderRequest)
#include "tst_pdf_render_request.moc"
