// SPDX-License-Identifier: AGPL-3.0-or-later
// A page drawn in a real window: the light grey placeholder until the bitmap is there (and for good
// when it cannot be), then the rendered page scaled to the item, its mark where the page has it.

#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "probes/pdf_render_queue_probe.h"
#include "probes/texture_book.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

// The page view sets the texture's size; the texture covers 300 x 424 at (10, 20) in a blue window.
const QByteArray kScene = R"(
import QtQuick
import Sorin

Window {
    width: 400
    height: 500
    visible: true
    color: "blue"
    property alias loader: loader
    property alias texture: texture
    property alias pageNumber: pageView.pageNumber
    PdfDocumentLoader { id: loader; focusPage: pageView.pageNumber }
    PdfPageView { id: pageView; document: loader; pageNumber: 1 }
    PdfTexture {
        id: texture
        x: 10; y: 20; width: 300; height: 424
        document: loader
        pageNumber: pageView.pageNumber
        pageSize: pageView.pageSize
        pixelRatio: pageView.pageSize.height / pageView.pageSize.width
    }
}
)";

// Must match the window colour in kScene: a pixel of this colour shows that nothing was painted
// there.
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;
// These two repeat the x, y, width and height given to the texture in kScene, so the scene and the
// constants have to change together. A page of 595 x 842 fitted to a width of 300 is about 424
// high.
constexpr QPoint kTextureOrigin(10, 20);
constexpr QSize kTextureSize(300, 424);

// A threshold instead of an exact black, so a mark whose shade shifts a little in scaling still
// counts. kBlue fails on its blue channel (255) and kWhite on all three.
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64;
}

} // namespace

class TestPdfTextureScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void placeholderWhileNothingIsRendered();
    void renderedPageScaledToTheItem();
    void placeholderForGoodWhenRenderingFails();
    void zoomedPartIsAskedOnlyWhereThePageShows_data();
    void zoomedPartIsAskedOnlyWhereThePageShows();

private:
    QImage grab() { return m_window->grabWindow().convertToFormat(QImage::Format_ARGB32); }
    // Maps a point of the page to a pixel of the grabbed window, cutting off fractions. On a 595 x
    // 842 page, (300, 300) becomes (151, 151) in the texture and (161, 171) in the window. Valid
    // only while the texture stands at kTextureOrigin.
    QPoint inTexture(QPointF pagePoint, QSizeF pageSize) const
    {
        return kTextureOrigin
               + QPoint(int(pagePoint.x() * kTextureSize.width() / pageSize.width()),
                        int(pagePoint.y() * kTextureSize.height() / pageSize.height()));
    }

    TextureBook m_book;
    // Owns the scene. The three pointers below go into it, so they dangle after cleanup() until
    // init() sets them again.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    PdfDocumentLoader *m_loader = nullptr;
    PdfTexture *m_texture = nullptr;
};

void TestPdfTextureScene::initTestCase()
{
    QVERIFY(m_book.write());
}

void TestPdfTextureScene::init()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Comes before loadData(), which creates the loader and the texture at once.
    registerPdfRasteriser(*m_engine);
    m_engine->loadData(kScene);
    // A QML error in kScene leaves no root object, so it is caught here.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    m_loader = m_window->property("loader").value<PdfDocumentLoader *>();
    m_texture = m_window->property("texture").value<PdfTexture *>();
    QVERIFY(m_loader && m_texture);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestPdfTextureScene::cleanup()
{
    m_engine.reset();
}

void TestPdfTextureScene::placeholderWhileNothingIsRendered()
{
    // No document yet: the whole item is the placeholder colour.
    const QImage before = grab();
    QCOMPARE(before.pixel(kTextureOrigin + QPoint(1, 1)), PdfTexture::kPlaceholderColor);
    QCOMPARE(before.pixel(kTextureOrigin
                          + QPoint(kTextureSize.width() - 2, kTextureSize.height() - 2)),
             PdfTexture::kPlaceholderColor);
    QCOMPARE(before.pixel(5, 5), kBlue);

    // Open, with its work held in the queue: still the placeholder.
    m_loader->setPath(m_book.path());
    // Suspended before the event loop runs again, so no bitmap can arrive ahead of the checks
    // below. The loader still gets to Ready: that status does not wait for a rendered page.
    PdfRenderQueueProbe(m_loader->renderQueue()).setSuspended(true);
    QTRY_COMPARE(m_loader->status(), PdfDocumentLoader::Ready);
    QVERIFY(!m_texture->isReady());
    // Sampled at the mark, the same spot that must turn dark once the queue is released.
    QCOMPARE(grab().pixel(inTexture(pdftest::kMark.center(), kTextureA4)),
             PdfTexture::kPlaceholderColor);

    PdfRenderQueueProbe(m_loader->renderQueue()).setSuspended(false);
    QTRY_VERIFY(m_texture->isReady());
    QVERIFY(isDark(grab().pixel(inTexture(pdftest::kMark.center(), kTextureA4))));
}

void TestPdfTextureScene::renderedPageScaledToTheItem()
{
    m_loader->setPath(m_book.path());
    QTRY_VERIFY(m_texture->isReady());
    const QSizeF page(595, 842);
    const QImage shown = grab();
    QVERIFY(isDark(shown.pixel(inTexture(pdftest::kMark.center(), page))));
    QCOMPARE(shown.pixel(inTexture(QPointF(300, 300), page)), kWhite);
    // The far corner is page white, so the page fills the whole item; two pixels past its right
    // edge the window is blue again.
    QCOMPARE(shown.pixel(kTextureOrigin
                         + QPoint(kTextureSize.width() - 2, kTextureSize.height() - 2)),
             kWhite);
    QCOMPARE(shown.pixel(5, 5), kBlue);
    QCOMPARE(shown.pixel(kTextureOrigin + QPoint(kTextureSize.width() + 2, 100)), kBlue);
}

void TestPdfTextureScene::placeholderForGoodWhenRenderingFails()
{
    m_loader->setPath(m_book.path(u"broken-page.pdf"_s));
    // The alias changes the page view's number, and the texture and the loader's focusPage follow
    // by their bindings.
    m_window->setProperty("pageNumber", 2);
    QTRY_COMPARE(m_loader->status(), PdfDocumentLoader::Ready);
    PdfRenderQueue *queue = m_loader->renderQueue();
    // Built from the texture's own page size, ratio and bitmap format, to name the render the
    // texture waits for. Waiting for its failure matters: isReady() is also false before anything
    // was tried.
    const auto request = queue->makeRequest(
            2, m_texture->pageSize(), m_texture->pixelRatio(), true, 1,
            PdfTexture::bitmapFormat(m_window->rendererInterface()->graphicsApi()));
    QVERIFY(request);
    QTRY_VERIFY(queue->hasFailed(*request));
    QVERIFY(!m_texture->isReady());
    QCOMPARE(grab().pixel(kTextureOrigin + QPoint(150, 200)), PdfTexture::kPlaceholderColor);
}

void TestPdfTextureScene::zoomedPartIsAskedOnlyWhereThePageShows_data()
{
    QTest::addColumn<QRectF>("clipBox"); // in the window; empty for none
    QTest::addColumn<qreal>("textureX"); // in the clip box, or the window
    QTest::addColumn<bool>("asks");
    QTest::newRow("in the window") << QRectF() << 10.0 << true;
    QTest::newRow("beside the window") << QRectF() << 400.0 << false;
    // The box ends at x = 200, so 20 pixels of the texture show here; at 199.7 only 0.3 of a pixel
    // would, which does not count.
    QTest::newRow("partly in a clipping box") << QRectF(0, 0, 200, 500) << 180.0 << true;
    QTest::newRow("beside a clipping box") << QRectF(0, 0, 200, 500) << 210.0 << false;
    QTest::newRow("a fraction of a pixel in it") << QRectF(0, 0, 200, 500) << 199.7 << false;
}

// A zoomed page asks for its sharp part only where a pixel of it shows, and asks as soon as one
// does: the strip's neighbours share the zoom and come into view with a turn.
void TestPdfTextureScene::zoomedPartIsAskedOnlyWhereThePageShows()
{
    QFETCH(QRectF, clipBox);
    QFETCH(qreal, textureX);
    QFETCH(bool, asks);
    std::unique_ptr<QQuickItem> box;
    if (!clipBox.isEmpty()) {
        box = std::make_unique<QQuickItem>(m_window->contentItem());
        box->setPosition(clipBox.topLeft());
        box->setSize(clipBox.size());
        box->setClip(true);
        // Changes the visual parent only. The box stands at (0, 0), so textureX means the same
        // place in the box as in the window.
        m_texture->setParentItem(box.get());
    }
    m_texture->setX(textureX);
    m_loader->setPath(m_book.path());
    // The bitmap of the whole page is expected in every row, also where the texture is out of
    // view; only the detail request depends on that.
    QTRY_VERIFY(m_texture->isReady());

    QMatrix4x4 zoom;
    zoom.scale(2);
    m_texture->setZoomSettled(true);
    m_texture->setZoom(zoom);
    QCoreApplication::processEvents();
    QCOMPARE(m_texture->detailRequest().has_value(), asks);
    if (!asks) {
        QVERIFY(!m_texture->detailRequest());
        // Only the position changes, with the zoom left as it was, so the move alone must lead to
        // the request. At x = 10 the texture is inside the window and the 200 wide box alike.
        m_texture->setX(10); // a turn brings it into view
        QTRY_VERIFY(m_texture->detailRequest());
    }
    QTRY_VERIFY(m_texture->detailShown());
    // The box is destroyed when this function returns, so the texture goes back to the window's
    // content first.
    m_texture->setParentItem(m_window->contentItem());
}

// Supplies main() with the application object a window needs. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestPdfTextureScene)
#include "tst_pdf_texture_scene.moc"
