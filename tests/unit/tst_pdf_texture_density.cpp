// SPDX-License-Identifier: AGPL-3.0-or-later
// Page bitmaps on a high-density screen: a texture in a window of device pixel ratio 2 asks for
// twice the pixels in each direction, and the pages rendered ahead follow it.

#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "probes/texture_book.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {
/// Every window of this test is on a screen of this device pixel ratio.
constexpr qreal kDensity = 2;
constexpr QSizeF kA4 = kTextureA4;
constexpr qreal kA4Shape = 842.0 / 595;
/// The pixel format the textures ask for under this test's scene graph (the software renderer).
QImage::Format shownFormat()
{
    return PdfTexture::bitmapFormat(QSGRendererInterface::Software);
}
} // namespace

class TestPdfTextureDensity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void bitmapAtTheWindowsDevicePixels();
    void enteringAWindowAsksAgain();
    void pagesAheadAtTheSameDensity();

private:
    TextureBook m_book;
    std::unique_ptr<QQuickWindow> m_window;
};

void TestPdfTextureDensity::initTestCase()
{
    QVERIFY(m_book.write());
}

void TestPdfTextureDensity::init()
{
    QVERIFY(m_book.open());
    m_window = std::make_unique<QQuickWindow>();
    QCOMPARE(m_window->effectiveDevicePixelRatio(), kDensity);
}

void TestPdfTextureDensity::cleanup()
{
    m_window.reset();
    m_book.close();
}

void TestPdfTextureDensity::bitmapAtTheWindowsDevicePixels()
{
    const auto item = m_book.texture(1, kA4, kA4Shape, m_window->contentItem());
    QTRY_VERIFY(item->isReady());
    // Twice the 842 x 1191 of density 1, give or take the rounding down of the product.
    const QSize twice = pdfBitmapSize(kA4, kA4Shape * kDensity);
    QVERIFY(std::abs(twice.width() - 1684) <= 1 && std::abs(twice.height() - 2382) <= 1);
    QCOMPARE(m_book.queue()->cachedBitmap({1, twice, true, shownFormat()}).size(), twice);
    QVERIFY(m_book.queue()
                    ->cachedBitmap({1, pdfBitmapSize(kA4, kA4Shape), true, shownFormat()})
                    .isNull());
    // Bitmaps of four times the bytes: the cache grows to keep as many of them.
    QCOMPARE(PdfRasteriser::of(nullptr)->cache().budgetBytes(),
             qint64(twice.width()) * twice.height() * 4 * PdfRasteriser::kCachedBitmaps);
}

void TestPdfTextureDensity::enteringAWindowAsksAgain()
{
    const auto item = m_book.texture(1, kA4, 1.0);
    QTRY_VERIFY(item->isReady());
    QVERIFY(!m_book.queue()->cachedBitmap({1, QSize(595, 842), true, shownFormat()}).isNull());

    item->setParentItem(m_window->contentItem());
    QTRY_VERIFY(
            !m_book.queue()->cachedBitmap({1, QSize(1190, 1684), true, shownFormat()}).isNull());
    QTRY_VERIFY(item->isReady());

    // Back out of the window: the bitmap of density 1, from the cache at once.
    item->setParentItem(nullptr);
    QVERIFY(item->isReady());
}

void TestPdfTextureDensity::pagesAheadAtTheSameDensity()
{
    m_book.queue()->setFocusPage(1);
    const auto item = m_book.texture(1, kA4, kA4Shape, m_window->contentItem());
    QTRY_VERIFY(item->isReady());
    // Page 2 is landscape: its own shape, at the window's density.
    const QSizeF landscape(842, 595);
    const QSize ahead = pdfBitmapSize(landscape, landscape.height() / landscape.width() * kDensity);
    QCOMPARE(ahead.width(), 1190);
    QTRY_VERIFY(!m_book.queue()->cachedBitmap({2, ahead, true, shownFormat()}).isNull());
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestPdfTextureDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdf_texture_density.moc"
