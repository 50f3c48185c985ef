// SPDX-License-Identifier: AGPL-3.0-or-later
// When a page's bitmap becomes a texture: at once for a page in the window, one frame later for a
// page outside it (the page a turn brings into the prefetch window), so that the frame showing the
// turn does not also convert that page's bitmap.

#include "pdf/pdf_document_loader.h"
#include "pdf/pdf_texture.h"
#include "tst_pdf_fixtures.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

constexpr QSizeF kA4(595, 842);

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

private:
    QTemporaryDir m_dir;
};

void TestPdfTextureUpload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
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

    PdfDocumentLoader loader;
    loader.setPath(m_dir.filePath(u"book.pdf"_s));
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QQuickWindow window;
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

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

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestPdfTextureUpload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdf_texture_upload.moc"
