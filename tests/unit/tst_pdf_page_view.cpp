// SPDX-License-Identifier: AGPL-3.0-or-later
// The page view: a provisional page size at once (this page's size read earlier, else the last size
// read in the document, else 595 x 842), then the real one. The page in view when the document
// opens has its size read with the opening.

#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "pdf_page_view.h"
#include "queue/pdf_render_queue.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using sorin::PdfDocumentLoader;
using sorin::PdfPageView;

namespace {

constexpr QSizeF kA4(595, 842);

} // namespace

class TestPdfPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void provisionalThenReal();
    void pageInViewSizedWithTheOpening();
    void unreadablePageKeepsItsProvisionalSize();
    void newDocumentStartsAfresh();
    void withoutDocument();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestPdfPageView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
}

void TestPdfPageView::provisionalThenReal()
{
    PdfDocumentLoader loader;
    loader.setPath(file(u"book.pdf"_s));

    // Before anything is known: 595 x 842.
    PdfPageView second;
    second.setDocument(&loader);
    second.setPageNumber(2);
    QCOMPARE(second.pageSize(), kA4);
    QVERIFY(!second.sizeKnown());
    QSignalSpy changed(&second, &PdfPageView::pageSizeChanged);
    QTRY_VERIFY(second.sizeKnown());
    QCOMPARE(second.pageSize(), QSizeF(842, 595));
    QCOMPARE(changed.size(), 1);

    // Another page starts at the last size read in this document.
    PdfPageView third;
    third.setDocument(&loader);
    third.setPageNumber(3);
    QCOMPARE(third.pageSize(), QSizeF(842, 595));
    QVERIFY(!third.sizeKnown());
    QTRY_VERIFY(third.sizeKnown());
    QCOMPARE(third.pageSize(), QSizeF(300, 420));

    // A page read before has its size at once.
    PdfPageView secondAgain;
    secondAgain.setDocument(&loader);
    secondAgain.setPageNumber(2);
    QVERIFY(secondAgain.sizeKnown());
    QCOMPARE(secondAgain.pageSize(), QSizeF(842, 595));

    // Page 1, the page in view when the document opened, was read with the opening.
    second.setPageNumber(1);
    QVERIFY(second.sizeKnown());
    QCOMPARE(second.pageSize(), kA4);
}

void TestPdfPageView::pageInViewSizedWithTheOpening()
{
    PdfDocumentLoader loader;
    loader.setFocusPage(3);
    loader.setPath(file(u"book.pdf"_s));
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);

    // The page in view has its own size the moment its view is made.
    PdfPageView inView;
    inView.setDocument(&loader);
    inView.setPageNumber(3);
    QVERIFY(inView.sizeKnown());
    QCOMPARE(inView.pageSize(), QSizeF(300, 420));

    // Turning a view to another page: that page's provisional size (the last read), then its own.
    inView.setPageNumber(2);
    QCOMPARE(inView.pageSize(), QSizeF(300, 420));
    QVERIFY(!inView.sizeKnown());
    QTRY_VERIFY(inView.sizeKnown());
    QCOMPARE(inView.pageSize(), QSizeF(842, 595));
}

void TestPdfPageView::unreadablePageKeepsItsProvisionalSize()
{
    PdfDocumentLoader loader;
    loader.setPath(file(u"broken-page.pdf"_s));
    PdfPageView first;
    first.setDocument(&loader);
    first.setPageNumber(1);
    QTRY_VERIFY(first.sizeKnown());
    QCOMPARE(first.pageSize(), QSizeF(200, 300));

    PdfPageView broken;
    broken.setDocument(&loader);
    broken.setPageNumber(2);
    QSignalSpy loaded(loader.renderQueue(), &sorin::PdfRenderQueue::pageSizeLoaded);
    QSignalSpy changed(&broken, &PdfPageView::pageSizeChanged);
    QTRY_VERIFY(loader.renderQueue()->isPageSizeUnavailable(2));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(broken.pageSize(), QSizeF(200, 300));
    QVERIFY(!broken.sizeKnown());

    // The pages after it are read as usual.
    broken.setPageNumber(3);
    QTRY_VERIFY(broken.sizeKnown());
    QCOMPARE(broken.pageSize(), QSizeF(400, 250));
}

void TestPdfPageView::newDocumentStartsAfresh()
{
    PdfDocumentLoader loader;
    loader.setPath(file(u"book.pdf"_s));
    PdfPageView view;
    view.setDocument(&loader);
    view.setPageNumber(2);
    QTRY_VERIFY(view.sizeKnown());

    // Sizes learned in one document say nothing about another.
    loader.setPath(file(u"broken-page.pdf"_s));
    QCOMPARE(view.pageSize(), kA4);
    QVERIFY(!view.sizeKnown());
    QTRY_VERIFY(loader.renderQueue()->isPageSizeUnavailable(2));
    // Its page that cannot be read stands at the size of the one read with the opening (page 1),
    // never at the 842 x 595 it had in the other document.
    QCOMPARE(view.pageSize(), QSizeF(200, 300));
}

void TestPdfPageView::withoutDocument()
{
    PdfPageView view;
    view.setPageNumber(1);
    QCOMPARE(view.pageSize(), kA4);
    QVERIFY(!view.sizeKnown());

    auto loader = std::make_unique<PdfDocumentLoader>();
    loader->setPath(file(u"book.pdf"_s));
    view.setDocument(loader.get());
    view.setPageNumber(3);
    QTRY_VERIFY(view.sizeKnown());
    loader.reset();
    QCOMPARE(view.document(), nullptr);
    QCOMPARE(view.pageSize(), kA4);
    QVERIFY(!view.sizeKnown());
}

QTEST_MAIN(TestPdfPageView)
#include "tst_pdf_page_view.moc"
