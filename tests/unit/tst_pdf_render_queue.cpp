// SPDX-License-Identifier: AGPL-3.0-or-later
// The render queue of one document: identical requests merged, work ordered by the page in view,
// cancelled when nobody wants it or stopped when it scrolls out of reach, neighbours rendered
// ahead, failures not retried, and closing while work is in hand.

#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

constexpr QSizeF kA4(595, 842);
// The bitmap of an A4 page at the reader's ratio (page height / page width).
constexpr QSize kA4Bitmap(842, 1191);

PdfRenderRequest a4Page(int pageNumber)
{
    return {pageNumber, kA4Bitmap, true};
}

QList<int> pageNumbers(const QList<PdfRenderRequest> &requests)
{
    QList<int> pages;
    for (const PdfRenderRequest &request : requests)
        pages.append(request.pageNumber);
    return pages;
}

} // namespace

class TestPdfRenderQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void identicalRequestsAreMerged();
    void orderedByThePageInView();
    void cancelledWhenNobodyWantsIt();
    void stoppedOutOfReachAndResumed();
    void neighboursRenderedAhead();
    void pagesJustReadAreKeptForPagingBack();
    void pageInViewRenderedAheadUntilItsViewAsks();
    void renderingAheadWaitsForThePageInViewToBeDrawn();
    void pageTreeWaitsForTheFirstPageDrawn();
    void drawnPagesAheadFollowThePageInView();
    void pageInViewRendersAlone();
    void provisionalSizeWaitsForTheRealOne();
    void failedPageIsNotRetried();
    void closingWithWorkInHand();

private:
    PdfRenderQueue *open(const QString &name);

    QTemporaryDir m_dir;
    std::unique_ptr<PdfDocumentLoader> m_loader;
};

void TestPdfRenderQueue::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
    QVERIFY(pdftest::writeBook(m_dir.filePath(u"twenty.pdf"_s), QList<QSizeF>(20, kA4)));
}

void TestPdfRenderQueue::init()
{
    m_loader = std::make_unique<PdfDocumentLoader>();
}

void TestPdfRenderQueue::cleanup()
{
    m_loader.reset();
}

PdfRenderQueue *TestPdfRenderQueue::open(const QString &name)
{
    m_loader->setPath(m_dir.filePath(name));
    if (!QTest::qWaitFor([this] { return m_loader->status() != PdfDocumentLoader::Loading; }))
        return nullptr;
    return m_loader->status() == PdfDocumentLoader::Ready ? m_loader->renderQueue() : nullptr;
}

void TestPdfRenderQueue::identicalRequestsAreMerged()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    QObject first;
    QObject second;
    queue->request(a4Page(1), &first);
    queue->request(a4Page(1), &second);
    QTRY_COMPARE(rendered.size(), 1);
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
    QCOMPARE(rendered.first().at(0).value<PdfRenderRequest>(), a4Page(1));
    const QImage image = rendered.first().at(1).value<QImage>();
    QCOMPARE(image.size(), kA4Bitmap);
    // The bitmap is kept: showing the page again needs no render.
    QCOMPARE(queue->cachedBitmap(a4Page(1)), image);
}

void TestPdfRenderQueue::orderedByThePageInView()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setSuspended(true);
    QObject view;
    for (int page : {2, 9, 5, 4, 6, 3})
        queue->request(a4Page(page), &view);
    queue->setFocusPage(4);
    // Nearest first, ahead before behind.
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()),
             (QList<int>{4, 5, 3, 6, 2, 9}));
    queue->setFocusPage(6);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()),
             (QList<int>{6, 5, 4, 9, 3, 2}));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 0);

    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_COMPARE(rendered.size(), 6);
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 6);
}

void TestPdfRenderQueue::cancelledWhenNobodyWantsIt()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setSuspended(true);
    QObject first;
    QObject second;
    queue->request(a4Page(5), &first);
    queue->request(a4Page(5), &second);
    queue->request(a4Page(7), &first);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()), (QList<int>{5, 7}));

    queue->release(a4Page(5), &first);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()),
             (QList<int>{5, 7})); // still wanted
    queue->release(a4Page(5), &second);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()), (QList<int>{7}));
    queue->release(a4Page(5), &second); // releasing twice is harmless
    queue->release(a4Page(9), &first); // so is releasing what was never asked for

    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_COMPARE(rendered.size(), 1);
    QCOMPARE(rendered.first().at(0).value<PdfRenderRequest>(), a4Page(7));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
    QVERIFY(queue->cachedBitmap(a4Page(5)).isNull());
}

void TestPdfRenderQueue::stoppedOutOfReachAndResumed()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setSuspended(true);
    queue->setFocusPage(1);
    QObject view;
    queue->request(a4Page(2), &view);
    queue->request(a4Page(9), &view); // further than the reach from page 1: waits
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()), (QList<int>{2}));

    queue->setFocusPage(20); // both out of reach
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()), QList<int>());
    queue->setFocusPage(8); // the reader comes back
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()), (QList<int>{9, 2}));

    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_COMPARE(rendered.size(), 2);
}

void TestPdfRenderQueue::neighboursRenderedAhead()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    // A view shows page 10 the way the strips do: height / width pixels per point.
    queue->setFocusPage(10);
    const auto request = queue->makeRequest(10, kA4, kA4.height() / kA4.width(), true);
    QCOMPARE(request, std::optional(a4Page(10)));

    // The page in view too, though its view has not asked yet: after a jump the view is made a
    // frame later, and its page must not wait behind the neighbours.
    const auto cached = [queue](int page) { return !queue->cachedBitmap(a4Page(page)).isNull(); };
    QTRY_VERIFY(cached(8) && cached(9) && cached(10) && cached(11) && cached(12) && cached(13));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 6);
    QVERIFY(!cached(7) && !cached(14));

    // Turning a page renders what the new position has near it and was not rendered yet: the
    // next one ahead.
    queue->setFocusPage(11);
    QTRY_VERIFY(cached(14));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 7);
}

void TestPdfRenderQueue::pagesJustReadAreKeptForPagingBack()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    const auto cached = [queue](int page) { return !queue->cachedBitmap(a4Page(page)).isNull(); };
    // Read forwards from page 1 to 12, one page at a time, each turn once its neighbours are drawn.
    const int last = 12;
    for (int page = 1; page <= last; ++page) {
        queue->setFocusPage(page);
        QVERIFY(queue->makeRequest(page, kA4, kA4.height() / kA4.width(), true));
        const auto [first, end] = PdfRenderOrder::prefetchWindow(page, 20);
        const auto windowCached = [&, first = first, end = end] {
            for (int around = first; around <= end; ++around) {
                if (!cached(around))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(windowCached());
    }
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), last + PdfRenderOrder::kPrefetchAhead);
    // The cache holds the window around page 12 and the pages read just before it: paging back
    // over them finds every one drawn, and the window's far end is what made room.
    const int back = PdfRenderOrder::kPrefetchBehind + PdfRasteriser::kPagesReadBehindTheWindow;
    for (int page = last - back; page <= last + PdfRenderOrder::kPrefetchAhead; ++page)
        QVERIFY2(cached(page), qPrintable(u"page %1"_s.arg(page)));
    QVERIFY(!cached(last - back - 1));
}

void TestPdfRenderQueue::pageInViewRenderedAheadUntilItsViewAsks()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    constexpr QImage::Format kShown = QImage::Format_RGB32;
    const auto drawn = [](int page, QSize pixels) {
        return PdfRenderRequest{page, pixels, true, kShown};
    };
    queue->setFocusPage(10);
    queue->makeDrawnRequest(10, kA4, QSizeF(200, 283), true, 1, kShown);
    for (int page = 13; page <= 18; ++page)
        queue->requestPageSize(page);
    QTRY_VERIFY(queue->pageSize(13) && queue->pageSize(14) && queue->pageSize(15)
                && queue->pageSize(16) && queue->pageSize(17) && queue->pageSize(18));
    PdfRenderQueueProbe(queue).setSuspended(true);
    // A jump to page 15: its view is not made yet, its bitmap goes first all the same.
    queue->setFocusPage(15);
    QVERIFY(!PdfRenderQueueProbe(queue).queuedRenders().isEmpty());
    QCOMPARE(PdfRenderQueueProbe(queue).queuedRenders().first(), drawn(15, {200, 283}));

    // Its view asks for the same bitmap: one piece of work.
    QObject view;
    queue->request(drawn(15, {200, 283}), &view);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()).count(15), 1);
    // It asks for another size instead: the one rendered ahead for it goes.
    queue->release(drawn(15, {200, 283}), &view);
    queue->request(drawn(15, {150, 212}), &view);
    QCOMPARE(pageNumbers(PdfRenderQueueProbe(queue).queuedRenders()).count(15), 1);
    QVERIFY(PdfRenderQueueProbe(queue).queuedRenders().contains(drawn(15, {150, 212})));
    PdfRenderQueueProbe(queue).setSuspended(false);
}

// The frame that shows the page in view's new bitmap does not share the cores with pages rendered
// ahead: they start once the view has drawn it, or at the latest after kAheadHoldMs.
void TestPdfRenderQueue::renderingAheadWaitsForThePageInViewToBeDrawn()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setAheadHoldMs(
            60000); // longer than the test: only the drawing ends this wait
    queue->setFocusPage(10);
    // The sizes around page 10 first: a page whose size is read before page 10's would otherwise
    // be rendered ahead while page 10 still waits for its own.
    for (int page = 8; page <= 13; ++page)
        queue->requestPageSize(page);
    QTRY_VERIFY(queue->pageSize(8) && queue->pageSize(9) && queue->pageSize(10)
                && queue->pageSize(11) && queue->pageSize(12) && queue->pageSize(13));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 0);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    QObject view;
    // Held until the view has asked: page 10 must not be rendered ahead and done before that.
    PdfRenderQueueProbe(queue).setSuspended(true);
    queue->request(*queue->makeRequest(10, kA4, kA4.height() / kA4.width(), true), &view);
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_COMPARE(rendered.size(), 1);
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
    QVERIFY(!QTest::qWaitFor([queue] { return PdfRenderQueueProbe(queue).rendersStarted() > 1; },
                             200));
    queue->bitmapDrawn(a4Page(10));
    QTRY_VERIFY(PdfRenderQueueProbe(queue).rendersStarted() > 1);

    // Not drawn at all (its view hidden): the pages ahead start when the wait runs out.
    PdfRenderQueueProbe(queue).setAheadHoldMs(PdfRenderQueue::kAheadHoldMs);
    queue->setFocusPage(16);
    QObject other;
    queue->request(*queue->makeRequest(16, kA4, kA4.height() / kA4.width(), true), &other);
    QTRY_VERIFY(!queue->cachedBitmap(a4Page(16)).isNull());
    QTRY_VERIFY(!queue->cachedBitmap(a4Page(17)).isNull());
}

void TestPdfRenderQueue::pageTreeWaitsForTheFirstPageDrawn()
{
    // Just opened, nothing asked for yet: the page tree is not read, so that the page in view,
    // asked for a moment later, does not share the cores with it.
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setAheadHoldMs(60000);
    queue->setFocusPage(1);
    QVERIFY(!QTest::qWaitFor([queue] { return PdfRenderQueueProbe(queue).pageTreesRead() > 0; },
                             200));
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    QObject view;
    queue->request(*queue->makeRequest(1, kA4, kA4.height() / kA4.width(), true), &view);
    QTRY_COMPARE(rendered.size(), 1);
    queue->bitmapDrawn(a4Page(1));
    // Drawn: read once the pages ahead are done.
    QTRY_VERIFY(PdfRenderQueueProbe(queue).pageTreesRead() > 0);
}

void TestPdfRenderQueue::drawnPagesAheadFollowThePageInView()
{
    // The pages rendered ahead around page 10: two behind it, three after it.
    constexpr std::array kAround{8, 9, 10, 11, 12, 13};
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    // A view shows page 10 drawn unzoomed, in the software renderer's format.
    queue->setFocusPage(10);
    constexpr QImage::Format kShown = QImage::Format_RGB32;
    const auto drawn = [](int page, QSize pixels) {
        return PdfRenderRequest{page, pixels, true, kShown};
    };
    QCOMPARE(queue->makeDrawnRequest(10, kA4, QSizeF(300.4, 425.1), true, 1, kShown),
             std::optional(drawn(10, QSize(300, 425))));
    // The pages around it at the same size and format, converted before they reach the cache.
    // All of them: a page is rendered ahead only once its size has been read, and the two copies
    // of the document read sizes and render side by side, so pages 8 and 13 can be drawn while
    // the other copy (its child still starting on a loaded machine) still reads page 12's size.
    // The plan below would then leave page 12 out until its size comes.
    const auto cached = [queue](const PdfRenderRequest &request) {
        return queue->cachedBitmap(request);
    };
    QTRY_VERIFY(std::all_of(kAround.cbegin(), kAround.cend(), [&](int page) {
        return !cached(drawn(page, {300, 425})).isNull();
    }));
    QCOMPARE(cached(drawn(11, {300, 425})).format(), kShown);

    // Another page's view at another size leaves them be; the page in view's sets them anew.
    queue->makeDrawnRequest(12, kA4, QSizeF(100, 141), true, 1, kShown);
    QCOMPARE(PdfRenderQueueProbe(queue).queuedRenders(), QList<PdfRenderRequest>());
    PdfRenderQueueProbe(queue).setSuspended(true);
    queue->makeDrawnRequest(10, kA4, QSizeF(200, 283), true, 1, kShown);
    QCOMPARE(PdfRenderQueueProbe(queue).queuedRenders(),
             (QList<PdfRenderRequest>{drawn(10, {200, 283}), drawn(11, {200, 283}),
                                      drawn(9, {200, 283}), drawn(12, {200, 283}),
                                      drawn(8, {200, 283}), drawn(13, {200, 283})}));
    PdfRenderQueueProbe(queue).setSuspended(false);
}

void TestPdfRenderQueue::pageInViewRendersAlone()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    PdfRenderQueueProbe(queue).setSuspended(true);
    queue->setFocusPage(1);
    // A neighbour's view asks first, for a small bitmap; the page in view for a large one.
    QObject view;
    queue->request({2, QSize(100, 141), true}, &view);
    queue->request({1, QSize(2480, 3508), true}, &view);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_COMPARE(rendered.size(), 2);
    // The neighbour started only once the page in view was done (beside it, it would have been
    // done long before).
    QCOMPARE(rendered.at(0).at(0).value<PdfRenderRequest>().pageNumber, 1);
    QCOMPARE(rendered.at(1).at(0).value<PdfRenderRequest>().pageNumber, 2);
}

void TestPdfRenderQueue::provisionalSizeWaitsForTheRealOne()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    QObject view;
    QObject fixedView;
    // Page 3 laid out at a provisional size, before its own has been read, and moved to the real
    // size when it arrives: only the bitmap at the real size is rendered.
    const QSizeF provisionalSize(300, 400);
    const auto provisional = queue->makeRequest(
            3, provisionalSize, provisionalSize.height() / provisionalSize.width(), true);
    QVERIFY(provisional);
    queue->request(*provisional, &view);
    connect(queue, &PdfRenderQueue::pageSizeLoaded, &view, [&](int page) {
        if (page != 3)
            return;
        const QSizeF size = *queue->pageSize(3);
        const auto real = queue->makeRequest(3, size, size.height() / size.width(), true);
        queue->release(*provisional, &view);
        queue->request(*real, &view);
    });
    QTRY_COMPARE(rendered.size(), 1);
    QCOMPARE(rendered.first().at(0).value<PdfRenderRequest>(), a4Page(3));
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);

    // A view that keeps the size it asked for is served once the page's size is known.
    const auto fixed = queue->makeRequest(5, provisionalSize, 1, true);
    QVERIFY(fixed);
    queue->request(*fixed, &fixedView);
    QTRY_COMPARE(rendered.size(), 2);
    QCOMPARE(rendered.last().at(0).value<PdfRenderRequest>(), *fixed);
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 2);
}

void TestPdfRenderQueue::failedPageIsNotRetried()
{
    PdfRenderQueue *queue = open(u"broken-page.pdf"_s);
    QVERIFY(queue);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    QObject view;
    const PdfRenderRequest broken{2, QSize(200, 300), true};
    queue->request(broken, &view);
    QTRY_COMPARE(rendered.size(), 1);
    QVERIFY(rendered.first().at(1).value<QImage>().isNull());
    QVERIFY(queue->hasFailed(broken));

    PdfRenderQueueProbe(queue).setSuspended(true);
    queue->request(broken, &view);
    QVERIFY(PdfRenderQueueProbe(queue).queuedRenders().isEmpty());
}

void TestPdfRenderQueue::closingWithWorkInHand()
{
    PdfRenderQueue *queue = open(u"twenty.pdf"_s);
    QVERIFY(queue);
    QObject view;
    for (int page = 1; page <= 20; ++page)
        queue->request(a4Page(page), &view);
    m_loader.reset(); // renders are aborted, their results dropped

    // The threads go on to serve the next document.
    m_loader = std::make_unique<PdfDocumentLoader>();
    PdfRenderQueue *next = open(u"book.pdf"_s);
    QVERIFY(next);
    QSignalSpy rendered(next, &PdfRenderQueue::pageRendered);
    next->request(a4Page(1), &view);
    QTRY_COMPARE(rendered.size(), 1);
}

QTEST_MAIN(TestPdfRenderQueue)
#include "tst_pdf_render_queue.moc"
