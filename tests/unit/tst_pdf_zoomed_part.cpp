// SPDX-License-Identifier: AGPL-3.0-or-later
// The sharp part of a zoomed page on its own, without a texture: which part is asked for a page's
// bitmap, a zoom and a screen's density, and what makes the part shown stale, dropped at once.

#include "pdf_zoomed_part.h"
#include "probes/texture_book.h"
#include "queue/pdf_render_queue.h"

#include <QQuickItem>
#include <QTest>

using namespace sorin;
using namespace sorin::testing;

namespace {

using Part = PdfZoomedPart::Part;

/// 2x about the middle of a 400 x 500 item.
QMatrix4x4 twiceAboutTheMiddle()
{
    QMatrix4x4 zoom;
    zoom.translate(-200, -250);
    zoom.scale(2);
    return zoom;
}

QMatrix4x4 scaled(qreal scale)
{
    QMatrix4x4 zoom;
    zoom.scale(float(scale));
    return zoom;
}

/// What changes once the part is shown.
enum class Change { AnotherPage, PageResized, NoPage, AnotherZoom, Unzoomed };

} // namespace

class TestPdfZoomedPart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void partFor_data();
    void partFor();
    void staleAsSoonAsItsInputsChange_data();
    void staleAsSoonAsItsInputsChange();

private:
    TextureBook m_book;
};

void TestPdfZoomedPart::initTestCase()
{
    QVERIFY(m_book.write());
}

void TestPdfZoomedPart::partFor_data()
{
    QTest::addColumn<PdfRenderRequest>("page");
    QTest::addColumn<QMatrix4x4>("zoom");
    QTest::addColumn<qreal>("density");
    QTest::addColumn<std::optional<Part>>("part");

    const PdfRenderRequest a4{1, QSize(842, 1191)};
    const QRect middle(200, 250, 400, 500);
    const QRectF middleOnItem(100, 125, 200, 250);
    QTest::newRow("2x about the middle")
            << a4 << twiceAboutTheMiddle() << 1.0
            << std::optional(Part{{1, QSize(800, 1000), true, QImage::Format_Invalid, middle},
                                  middleOnItem});
    // Rendered as the page's bitmap is, so that the two look alike and the part comes in the
    // format the scene graph draws.
    QTest::newRow("the page's own antialiasing, format and number")
            << PdfRenderRequest{3, QSize(595, 842), false, QImage::Format_RGB32}
            << twiceAboutTheMiddle() << 1.0
            << std::optional(Part{{3, QSize(800, 1000), false, QImage::Format_RGB32, middle},
                                  middleOnItem});
    QTest::newRow("on a screen of density 2")
            << a4 << twiceAboutTheMiddle() << 2.0
            << std::optional(Part{{1, QSize(1600, 2000), true, QImage::Format_Invalid,
                                   QRect(400, 500, 800, 1000)},
                                  middleOnItem});
    QTest::newRow("3x in the top left corner")
            << a4 << scaled(3) << 1.0
            << std::optional(Part{
                       {1, QSize(1200, 1500), true, QImage::Format_Invalid, QRect(0, 0, 400, 500)},
                       QRectF(0, 0, 400.0 / 3, 500.0 / 3)});
    QTest::newRow("barely zoomed") << a4 << scaled(1.04) << 1.0 << std::optional<Part>();
    QMatrix4x4 offThePage = scaled(2);
    offThePage.translate(-500, 0);
    QTest::newRow("panned off the page") << a4 << offThePage << 1.0 << std::optional<Part>();
}

void TestPdfZoomedPart::partFor()
{
    QFETCH(PdfRenderRequest, page);
    QFETCH(QMatrix4x4, zoom);
    QFETCH(qreal, density);
    QFETCH(std::optional<Part>, part);

    const std::optional<Part> asked = PdfZoomedPart::partFor(page, QSizeF(400, 500), zoom, density);
    QCOMPARE(asked.has_value(), part.has_value());
    if (!part)
        return;
    QCOMPARE(asked->request, part->request);
    QCOMPARE(asked->itemRect, part->itemRect);
}

void TestPdfZoomedPart::staleAsSoonAsItsInputsChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("pageAsked"); // 0: none
    QTest::addColumn<QSize>("pixelSizeAsked");

    QTest::newRow("another page") << Change::AnotherPage << 2 << QSize(800, 1000);
    // The same part, over a new bitmap: shown again from the cache.
    QTest::newRow("the page's bitmap at another size")
            << Change::PageResized << 1 << QSize(800, 1000);
    QTest::newRow("no bitmap for the page") << Change::NoPage << 0 << QSize();
    QTest::newRow("another zoom") << Change::AnotherZoom << 1 << QSize(1200, 1500);
    QTest::newRow("unzoomed") << Change::Unzoomed << 0 << QSize();
}

// Whatever changes, the part shown goes at once (never a part of another page or zoom over the
// page's bitmap), a late delivery of it is not taken, and the part for the new inputs is asked
// for once the zoom has settled.
void TestPdfZoomedPart::staleAsSoonAsItsInputsChange()
{
    QFETCH(Change, change);
    QFETCH(int, pageAsked);
    QFETCH(QSize, pixelSizeAsked);

    QVERIFY(m_book.open());
    PdfRenderQueue *queue = m_book.queue();
    QQuickItem item;
    item.setSize(QSizeF(400, 500));
    PdfZoomedPart part(&item);
    // As the texture that owns the part hands it what the queue delivers.
    connect(queue, &PdfRenderQueue::pageRendered, &part,
            [&part](const PdfRenderRequest &request, const QImage &image) {
                part.take(request, image);
            });
    part.setPage(queue, queue->makeRequest(1, kTextureA4, 1, true));
    part.setSettled(true);
    part.setZoom(twiceAboutTheMiddle());
    QTRY_VERIFY(part.isShown());
    const PdfRenderRequest shown = *part.request();
    const QImage shownImage = queue->cachedBitmap(shown);
    QVERIFY(!shownImage.isNull());

    switch (change) {
    case Change::AnotherPage:
        part.setPage(queue, queue->makeRequest(2, kTextureA4, 1, true));
        break;
    case Change::PageResized:
        part.setPage(queue, queue->makeRequest(1, kTextureA4, 2, true));
        break;
    case Change::NoPage:
        part.setPage(queue, std::nullopt);
        break;
    case Change::AnotherZoom:
        part.setZoom(scaled(3));
        break;
    case Change::Unzoomed:
        part.setZoom(QMatrix4x4());
        break;
    }
    QVERIFY(!part.isShown());
    QVERIFY(!part.request());
    QVERIFY(!part.take(shown, shownImage));
    QVERIFY(!part.isShown());

    if (!pageAsked) {
        QCoreApplication::processEvents(); // the settled zoom's wait
        QVERIFY(!part.request());
        QVERIFY(!part.isShown());
    } else {
        QTRY_VERIFY(part.isShown());
        QCOMPARE(part.request()->pageNumber, pageAsked);
        QCOMPARE(part.request()->pixelSize, pixelSizeAsked);
    }
    m_book.close();
}

QTEST_MAIN(TestPdfZoomedPart)
#include "tst_pdf_zoomed_part.moc"
