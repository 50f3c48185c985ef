// SPDX-License-Identifier: AGPL-3.0-or-later
// The texture item's requests: the bitmap it asks for, the cache, what it does when its inputs
// change or it goes away, and inputs that leave nothing to render.

#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "probes/pdf_render_queue_probe.h"
#include "probes/pdf_texture_probe.h"
#include "probes/texture_book.h"
#include "queue/pdf_render_queue.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

constexpr QSizeF kA4 = kTextureA4;

} // namespace

class TestPdfTexture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void rendersTheBitmapSize_data();
    void rendersTheBitmapSize();
    void secondTextureServedFromCache();
    void nothingToRender_data();
    void nothingToRender();
    void goneTextureCancelsItsRequest();
    void newInputsShowThePlaceholderUntilRendered();
    void documentGoesAway();
    void settledZoomRendersThePartInView();
    void zoomThatStaysAsksAtOnce_data();
    void zoomThatStaysAsksAtOnce();

private:
    TextureBook m_book;
};

void TestPdfTexture::initTestCase()
{
    QVERIFY(m_book.write());
}

void TestPdfTexture::init()
{
    QVERIFY(m_book.open());
}

void TestPdfTexture::cleanup()
{
    m_book.close();
}

void TestPdfTexture::rendersTheBitmapSize_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("antialiasing");
    QTest::addColumn<QSize>("bitmap");

    QTest::newRow("A4 at height/width") << 1 << kA4 << 842.0 / 595 << true << QSize(842, 1191);
    QTest::newRow("landscape at height/width")
            << 2 << QSizeF(842, 595) << 595.0 / 842 << true << QSize(595, 420);
    QTest::newRow("provisional size for a smaller page")
            << 3 << kA4 << 842.0 / 595 << true << QSize(842, 1191);
    QTest::newRow("without antialiasing") << 1 << kA4 << 1.0 << false << QSize(595, 842);
    QTest::newRow("capped") << 1 << QSizeF(14400, 14400) << 1.0 << true << QSize(5792, 5792);
}

void TestPdfTexture::rendersTheBitmapSize()
{
    QFETCH(int, page);
    QFETCH(QSizeF, pageSize);
    QFETCH(qreal, ratio);
    QFETCH(bool, antialiasing);
    QFETCH(QSize, bitmap);

    // The bitmap the texture shows is the one rendered for it (the largest are too big to cache).
    QSignalSpy rendered(m_book.queue(), &PdfRenderQueue::pageRendered);
    const auto item = m_book.texture(page, pageSize, ratio);
    item->setAntialiasing(antialiasing);
    QVERIFY(item->antialiasing() == antialiasing);
    QVERIFY(!item->isReady());
    QTRY_VERIFY(item->isReady());
    const auto shown =
            std::find_if(rendered.cbegin(), rendered.cend(), [&](const QList<QVariant> &args) {
                return args.at(0).value<PdfRenderRequest>().pageNumber == page;
            });
    QVERIFY(shown != rendered.cend());
    QCOMPARE(shown->at(0).value<PdfRenderRequest>(),
             (PdfRenderRequest{page, bitmap, antialiasing}));
    QCOMPARE(shown->at(1).value<QImage>().size(), bitmap);
}

void TestPdfTexture::secondTextureServedFromCache()
{
    const auto first = m_book.texture(1, kA4, 842.0 / 595);
    QTRY_VERIFY(first->isReady());
    const int renders = PdfRenderQueueProbe(m_book.queue()).rendersStarted();
    const auto second = m_book.texture(1, kA4, 842.0 / 595);
    QVERIFY(second->isReady()); // at once, no placeholder
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).rendersStarted(), renders);
}

// Each row spoils one input and leaves the others usable. In "under a pixel" the width is 0.5 x 1,
// which drops to 0 pixels. Pages count from 1 and the book has three, so 0 and 4 are both outside
// it.
void TestPdfTexture::nothingToRender_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<qreal>("ratio");

    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::newRow("zero size") << 1 << QSizeF(0, 0) << 1.0;
    QTest::newRow("negative width") << 1 << QSizeF(-595, 842) << 1.0;
    QTest::newRow("NaN height") << 1 << QSizeF(595, nan) << 1.0;
    QTest::newRow("infinite width") << 1 << QSizeF(inf, 842) << 1.0;
    QTest::newRow("NaN ratio") << 1 << kA4 << nan;
    QTest::newRow("zero ratio") << 1 << kA4 << 0.0;
    QTest::newRow("under a pixel") << 1 << QSizeF(0.5, 842) << 1.0;
    QTest::newRow("page 0") << 0 << kA4 << 1.0;
    QTest::newRow("after the last page") << 4 << kA4 << 1.0;
}

void TestPdfTexture::nothingToRender()
{
    QFETCH(int, page);
    QFETCH(QSizeF, pageSize);
    QFETCH(qreal, ratio);

    PdfRenderQueueProbe(m_book.queue()).setSuspended(true);
    const auto item = m_book.texture(page, pageSize, ratio);
    QVERIFY(PdfRenderQueueProbe(m_book.queue()).queuedRenders().isEmpty());
    QVERIFY(!item->isReady());

    // The same item with a renderable size asks for its bitmap.
    item->setPageNumber(1);
    item->setPageSize(kA4);
    item->setPixelRatio(1);
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).queuedRenders().size(), 1);
}

void TestPdfTexture::goneTextureCancelsItsRequest()
{
    PdfRenderQueueProbe(m_book.queue()).setSuspended(true);
    auto first = m_book.texture(2, kA4, 1);
    auto second = m_book.texture(2, kA4, 1);
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).queuedRenders().size(),
             1); // one bitmap, asked for twice
    first.reset();
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).queuedRenders().size(),
             1); // the other still wants it
    second.reset();
    QVERIFY(PdfRenderQueueProbe(m_book.queue()).queuedRenders().isEmpty());
    PdfRenderQueueProbe(m_book.queue()).setSuspended(false);
}

void TestPdfTexture::newInputsShowThePlaceholderUntilRendered()
{
    const auto item = m_book.texture(1, kA4, 1);
    QTRY_VERIFY(item->isReady());
    QSignalSpy readyChanged(item.get(), &PdfTexture::readyChanged);

    PdfRenderQueueProbe(m_book.queue()).setSuspended(true);
    item->setPageNumber(2);
    QVERIFY(!item->isReady());
    // The request for page 1 was answered; only page 2's is waiting.
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).queuedRenders(),
             (QList<PdfRenderRequest>{{2, QSize(595, 842), true}}));
    item->setPageSize(QSizeF(842, 595)); // the real size arrives: the old request goes
    QCOMPARE(PdfRenderQueueProbe(m_book.queue()).queuedRenders(),
             (QList<PdfRenderRequest>{{2, QSize(842, 595), true}}));
    PdfRenderQueueProbe(m_book.queue()).setSuspended(false);
    QTRY_VERIFY(item->isReady());
    QCOMPARE(readyChanged.size(), 2);
}

void TestPdfTexture::documentGoesAway()
{
    const auto item = m_book.texture(1, kA4, 1);
    QTRY_VERIFY(item->isReady());
    m_book.close();
    QCOMPARE(item->document(), nullptr);
    QVERIFY(!item->isReady());
}

// Once a zoom has settled, the part of the page in view is rendered at zoom x drawn size, and
// only that part; a new zoom drops it at once, and none is asked for at 1x.
void TestPdfTexture::settledZoomRendersThePartInView()
{
    const auto item = m_book.texture(1, kA4, 842.0 / 595);
    item->setSize(QSizeF(400, 500));
    QTRY_VERIFY(item->isReady());
    QSignalSpy rendered(m_book.queue(), &PdfRenderQueue::pageRendered);

    QMatrix4x4 zoom; // 2x about the item's middle
    zoom.translate(-200, -250);
    zoom.scale(2);
    item->setZoom(zoom);
    QVERIFY(!item->detailRequest());
    QTRY_VERIFY(item->detailShown());
    const PdfRenderRequest detail = *item->detailRequest();
    QCOMPARE(detail.pageNumber, 1);
    QCOMPARE(detail.pixelSize, QSize(800, 1000));
    QCOMPARE(detail.region, QRect(200, 250, 400, 500));
    const auto delivered =
            std::find_if(rendered.cbegin(), rendered.cend(), [&](const QList<QVariant> &args) {
                return args.at(0).value<PdfRenderRequest>() == detail;
            });
    QVERIFY(delivered != rendered.cend());
    QCOMPARE(delivered->at(1).value<QImage>().size(), QSize(400, 500));

    item->setZoom(QMatrix4x4());
    QVERIFY(!item->detailShown());
    // Once the zoom has settled, an unzoomed page asks for no sharp part.
    QSignalSpy settled(PdfTextureProbe(item.get()).detailSettle(), &QTimer::timeout);
    QVERIFY(settled.wait());
    QVERIFY(!item->detailRequest());
    QVERIFY(!item->detailShown());
}

void TestPdfTexture::zoomThatStaysAsksAtOnce_data()
{
    QTest::addColumn<bool>("settledFirst");
    // The two follow one transform through two bindings, in either order.
    QTest::newRow("settled, then the zoom") << true;
    QTest::newRow("the zoom, then settled") << false;
}

// A zoom that nothing moves further (a double tap, a gesture ended) asks for its part in the next
// pass of the event loop, not after the settling time; one that may move on waits for it.
void TestPdfTexture::zoomThatStaysAsksAtOnce()
{
    QFETCH(bool, settledFirst);
    const auto item = m_book.texture(1, kA4, 842.0 / 595);
    item->setSize(QSizeF(400, 500));
    QTRY_VERIFY(item->isReady());

    QMatrix4x4 zoom;
    zoom.scale(2);
    if (settledFirst)
        item->setZoomSettled(true);
    item->setZoom(zoom);
    if (!settledFirst)
        item->setZoomSettled(true);
    QVERIFY(!item->detailRequest());
    QCoreApplication::processEvents();
    QVERIFY(item->detailRequest());
    QCOMPARE(item->detailRequest()->region, QRect(0, 0, 400, 500));
    QTRY_VERIFY(item->detailShown());

    // A step of a zoom under way drops the part and asks anew only once it has stood still.
    item->setZoomSettled(false);
    zoom.scale(1.5);
    item->setZoom(zoom);
    QVERIFY(!item->detailRequest());
    QTRY_VERIFY(item->detailRequest());
    QCOMPARE(item->detailRequest()->pixelSize, QSize(1200, 1500));
}

QTEST_MAIN(TestPdfTexture)
#include "tst_pdf_texture.moc"
