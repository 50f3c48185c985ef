// SPDX-License-Identifier: AGPL-3.0-or-later
// When a page's bitmap becomes a texture: at once for a page in the window, one frame later for a
// page outside it (the page a turn brings into the prefetch window), so that the frame showing the
// turn does not also convert that page's bitmap. Under the software renderer, a page drawn at its
// item's size gets a bitmap of that size, already in the renderer's pixel format, that reaches the
// screen as it is; and while another size of it renders, the one shown stands in.

#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "probes/pdf_render_queue_probe.h"
#include "probes/texture_book.h"
#include "queue/pdf_render_queue.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

constexpr QSizeF kA4 = kTextureA4;

/// A page texture that notes, for each scene graph sync it takes part in, whether it then showed
/// a bitmap.
class TextureProbe : public PdfTexture
{
public:
    using PdfTexture::PdfTexture;
    QList<bool> syncs;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        QSGNode *node = PdfTexture::updatePaintNode(oldNode, data);
        syncs.append(dynamic_cast<QSGImageNode *>(node) != nullptr);
        return node;
    }
};

} // namespace

class TestPdfTextureUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageOutsideTheWindowTakesItsTextureOneFrameLater_data();
    void pageOutsideTheWindowTakesItsTextureOneFrameLater();
    void drawnAtItemSizeReachesTheScreenAsItIs();
    void shownBitmapStandsInWhileAnotherSizeRenders();
    void newLayoutAsksForOneBitmap();

private:
    /// book.pdf open, a 400 x 400 window shown, and in it once `show` has put it there, page 1
    /// drawn at its item's size, at (10, 10) and a fraction of a pixel larger than 200 x 283;
    /// `rendered` notes the bitmaps delivered to it.
    struct Shown
    {
        PdfDocumentLoader loader;
        QQuickWindow window;
        std::unique_ptr<QSignalSpy> rendered;
        std::unique_ptr<PdfTexture> page;
    };
    /// Opens the book and shows the window, empty.
    bool showWindow(Shown &shown) const;
    /// showWindow, and the page in the window, its bitmap shown.
    bool show(Shown &shown) const;
    TextureBook m_book;
};

void TestPdfTextureUpload::initTestCase()
{
    QVERIFY(m_book.write());
}

void TestPdfTextureUpload::pageOutsideTheWindowTakesItsTextureOneFrameLater_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QList<bool>>("firstSyncs");

    QTest::newRow("in the window") << QPointF(10, 10) << QList<bool>{true};
    QTest::newRow("partly in the window") << QPointF(350, 10) << QList<bool>{true};
    QTest::newRow("right of the window") << QPointF(500, 10) << QList<bool>{false, true};
    QTest::newRow("left of the window") << QPointF(-300, 10) << QList<bool>{false, true};
}

void TestPdfTextureUpload::pageOutsideTheWindowTakesItsTextureOneFrameLater()
{
    QFETCH(QPointF, position);
    QFETCH(QList<bool>, firstSyncs);

    Shown shown;
    QVERIFY(showWindow(shown));
    PdfDocumentLoader &loader = shown.loader;
    QQuickWindow &window = shown.window;

    // The bitmap rendered ahead, as the strip's prefetch does, by a page already in the window.
    PdfTexture ahead(window.contentItem());
    ahead.setDocument(&loader);
    ahead.setPageNumber(1);
    ahead.setPageSize(kA4);
    ahead.setSize({200, 283});
    QTRY_VERIFY(ahead.isReady());
    ahead.setVisible(false);

    TextureProbe page;
    page.setPosition(position);
    page.setSize({200, 283});
    page.setDocument(&loader);
    page.setPageNumber(1);
    page.setPageSize(kA4);
    QVERIFY(page.isReady()); // from the cache, no render
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    page.setParentItem(window.contentItem());
    QTRY_COMPARE(page.syncs.size(), firstSyncs.size());
    QCOMPARE(page.syncs, firstSyncs);
    // And no frame is asked for after that.
    QVERIFY(!frames.wait(200));
    QCOMPARE(page.syncs, firstSyncs);
}

bool TestPdfTextureUpload::showWindow(Shown &shown) const
{
    if (!m_book.open(shown.loader))
        return false;
    shown.rendered =
            std::make_unique<QSignalSpy>(shown.loader.renderQueue(), &PdfRenderQueue::pageRendered);
    shown.window.resize(400, 400);
    shown.window.show();
    return QTest::qWaitForWindowExposed(&shown.window);
}

bool TestPdfTextureUpload::show(Shown &shown) const
{
    if (!showWindow(shown))
        return false;
    shown.page = std::make_unique<PdfTexture>(shown.window.contentItem());
    shown.page->setPosition({10, 10});
    shown.page->setSize({200.4, 283.3});
    shown.page->setDrawnAtItemSize(true);
    shown.page->setPageNumber(1);
    shown.page->setPageSize(kA4);
    shown.page->setDocument(&shown.loader);
    return QTest::qWaitFor([&] { return shown.page->isReady(); });
}

void TestPdfTextureUpload::drawnAtItemSizeReachesTheScreenAsItIs()
{
    Shown shown;
    QVERIFY(show(shown));
    QCOMPARE(shown.rendered->size(), 1);
    // The item's size in device pixels, in the software renderer's format: nothing is left for
    // the GUI thread to convert.
    const QImage bitmap = shown.rendered->first().at(1).value<QImage>();
    QCOMPARE(bitmap.size(), QSize(200, 283));
    QCOMPARE(bitmap.format(), QImage::Format_RGB32);
    // Copied to the screen pixel for pixel: scaled to the item's 200.4 x 283.3, the edges of the
    // page's black square would fall between pixels.
    const QImage screen = shown.window.grabWindow().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.copy(10, 10, 200, 283), bitmap);
}

void TestPdfTextureUpload::shownBitmapStandsInWhileAnotherSizeRenders()
{
    Shown shown;
    QVERIFY(show(shown));
    const QPoint mark =
            QPointF(10 + 100 * 200.4 / kA4.width(), 10 + 100 * 283.3 / kA4.height()).toPoint();
    QCOMPARE(shown.window.grabWindow().pixel(mark), qRgb(0, 0, 0));

    // Zoomed: a bitmap of page size x pixel ratio. Until it comes the page stays drawn.
    PdfRenderQueueProbe(shown.loader.renderQueue()).setSuspended(true);
    shown.page->setDrawnAtItemSize(false);
    QVERIFY(!shown.page->isReady());
    QCOMPARE(shown.window.grabWindow().pixel(mark), qRgb(0, 0, 0));
    PdfRenderQueueProbe(shown.loader.renderQueue()).setSuspended(false);
    QTRY_VERIFY(shown.page->isReady());
    QCOMPARE(shown.rendered->last().at(1).value<QImage>().size(), QSize(595, 842));

    // Another page is not stood in for: the placeholder until it comes.
    PdfRenderQueueProbe(shown.loader.renderQueue()).setSuspended(true);
    shown.page->setPageNumber(2);
    QCOMPARE(shown.window.grabWindow().pixel(mark), PdfTexture::kPlaceholderColor);
    PdfRenderQueueProbe(shown.loader.renderQueue()).setSuspended(false);
}

// A zoomed page laid out anew takes its page size and then its pixel ratio, one after the other:
// the bitmap is asked for once both are set, before the next frame, never at the new page size
// and the old ratio.
void TestPdfTextureUpload::newLayoutAsksForOneBitmap()
{
    Shown shown;
    QVERIFY(show(shown));
    shown.page->setDrawnAtItemSize(false);
    QTRY_VERIFY(shown.page->isReady());
    PdfRenderQueue *queue = shown.loader.renderQueue();
    PdfRenderQueueProbe(queue).setSuspended(true);
    const QSizeF landscape(842, 595);
    shown.page->setPageSize(landscape);
    QVERIFY(PdfRenderQueueProbe(queue).queuedRenders().isEmpty());
    shown.page->setPixelRatio(0.5);
    QTRY_COMPARE(PdfRenderQueueProbe(queue).queuedRenders().size(), 1);
    QCOMPARE(PdfRenderQueueProbe(queue).queuedRenders().first().pixelSize,
             pdfBitmapSize(landscape, 0.5));
    PdfRenderQueueProbe(queue).setSuspended(false);
    QTRY_VERIFY(shown.page->isReady());
}

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestPdfTextureUpload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdf_texture_upload.moc"
