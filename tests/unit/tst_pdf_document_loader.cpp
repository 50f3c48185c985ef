// SPDX-License-Identifier: AGPL-3.0-or-later
// The document loader: every kind of file ends in the right status and signal, asynchronously;
// changing the path reopens; the loader works from QML with or without a registered rasteriser.

#include "pdf/pdf_document_loader.h"
#include "pdf/pdf_rasteriser.h"
#include "pdf/pdf_render_queue.h"
#include "tst_pdf_fixtures.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using sorin::PdfDocumentLoader;

class TestPdfDocumentLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void open_data();
    void open();
    void changingThePathReopens();
    void passwordIsKeptForTheBook();
    void destroyedWhileOpening();
    void focusPageReachesTheQueue();
    void fromQml();
    void registeredRasteriserIsUsed();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestPdfDocumentLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
}

void TestPdfDocumentLoader::open_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PdfDocumentLoader::Status>("status");
    QTest::addColumn<int>("pageCount");

    QTest::newRow("book") << u"book.pdf"_s << PdfDocumentLoader::Ready << 3;
    QTest::newRow("no pages: nothing to read") << u"zero-pages.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("repairable") << u"no-xref.pdf"_s << PdfDocumentLoader::Ready << 3;
    QTest::newRow("lying page count") << u"count-bomb.pdf"_s << PdfDocumentLoader::Ready << 1;
    QTest::newRow("truncated") << u"header-only.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("password") << u"encrypted.pdf"_s << PdfDocumentLoader::Locked << 0;
    QTest::newRow("not a PDF") << u"text.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("empty") << u"empty.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("directory") << u"folder.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("missing") << u"nowhere.pdf"_s << PdfDocumentLoader::Error << 0;
    QTest::newRow("no path") << QString() << PdfDocumentLoader::Closed << 0;
}

void TestPdfDocumentLoader::open()
{
    QFETCH(QString, name);
    QFETCH(PdfDocumentLoader::Status, status);
    QFETCH(int, pageCount);

    PdfDocumentLoader loader;
    QSignalSpy failed(&loader, &PdfDocumentLoader::failed);
    QSignalSpy pageCountChanged(&loader, &PdfDocumentLoader::pageCountChanged);
    loader.setPath(name.isEmpty() ? QString() : file(name));
    if (!name.isEmpty()) {
        // Opening never happens on the caller's thread: nothing is known yet.
        QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
        QCOMPARE(loader.pageCount(), 0);
    }
    QTRY_VERIFY(loader.status() != PdfDocumentLoader::Loading);
    QCOMPARE(loader.status(), status);
    QCOMPARE(loader.pageCount(), pageCount);
    QCOMPARE(pageCountChanged.size(), pageCount == 0 ? 0 : 1);
    QCoreApplication::processEvents();
    if (status == PdfDocumentLoader::Error) {
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(loader.errorString(), failed.first().first().toString());
    } else {
        QCOMPARE(failed.size(), 0);
        QVERIFY(loader.errorString().isEmpty());
    }
}

void TestPdfDocumentLoader::changingThePathReopens()
{
    PdfDocumentLoader loader;
    loader.setPath(file(u"book.pdf"_s));
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 3);
    const quint64 firstDocument = loader.renderQueue()->documentId();

    QSignalSpy statusChanged(&loader, &PdfDocumentLoader::statusChanged);
    QSignalSpy pageCountChanged(&loader, &PdfDocumentLoader::pageCountChanged);
    loader.setPath(file(u"count-bomb.pdf"_s));
    QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
    QCOMPARE(loader.pageCount(), 0);
    QCOMPARE(pageCountChanged.size(), 1);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 1);
    QCOMPARE(pageCountChanged.size(), 2);
    QVERIFY(loader.renderQueue()->documentId() != firstDocument);
    QCOMPARE(statusChanged.size(), 2); // Loading, then Ready

    // Setting the same path again does not reopen.
    loader.setPath(file(u"count-bomb.pdf"_s));
    QCOMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(statusChanged.size(), 2);
}

// The password given opens the book, a wrong one leaves it locked and says so, and the one that
// opened it is kept for a reopening (a changed file), until another book is opened.
void TestPdfDocumentLoader::passwordIsKeptForTheBook()
{
    const QString locked = qEnvironmentVariable("SORIN_TEST_DATA") + u"/password/aes256.pdf"_s;
    QVERIFY(QFileInfo::exists(locked));
    PdfDocumentLoader loader;
    QSignalSpy failed(&loader, &PdfDocumentLoader::failed);
    loader.setPath(locked);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Locked);
    QVERIFY(!loader.passwordRefused());

    loader.unlock(u"hidden"_s);
    QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Locked);
    QVERIFY(loader.passwordRefused());

    loader.unlock(u"hidden-秘密"_s);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 2);
    QVERIFY(!loader.passwordRefused());

    loader.reopen();
    QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 2);

    // Another book and back: the password went with the book.
    loader.setPath(file(u"book.pdf"_s));
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    loader.setPath(locked);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Locked);
    QVERIFY(!loader.passwordRefused());
    QCOMPARE(failed.size(), 0);
}

void TestPdfDocumentLoader::destroyedWhileOpening()
{
    auto doomed = std::make_unique<PdfDocumentLoader>();
    doomed->setPath(file(u"book.pdf"_s));
    doomed.reset();

    // The threads carry on with the next document.
    PdfDocumentLoader next;
    next.setPath(file(u"book.pdf"_s));
    QTRY_COMPARE(next.status(), PdfDocumentLoader::Ready);
}

void TestPdfDocumentLoader::focusPageReachesTheQueue()
{
    PdfDocumentLoader loader;
    loader.setFocusPage(2);
    loader.setPath(file(u"book.pdf"_s));
    QCOMPARE(loader.renderQueue()->focusPage(), 2);
    QSignalSpy focusChanged(&loader, &PdfDocumentLoader::focusPageChanged);
    loader.setFocusPage(3);
    QCOMPARE(focusChanged.size(), 1);
    QCOMPARE(loader.renderQueue()->focusPage(), 3);
}

void TestPdfDocumentLoader::fromQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Sorin
        Item {
            property alias loader: loader
            property string failure
            PdfDocumentLoader {
                id: loader
                onFailed: message => failure = message
            }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *loader = root->property("loader").value<PdfDocumentLoader *>();
    QVERIFY(loader);
    // A loader without a path has nothing open, and nothing failed.
    QCOMPARE(loader->status(), PdfDocumentLoader::Closed);
    QVERIFY(root->property("failure").toString().isEmpty());

    loader->setProperty("path", file(u"book.pdf"_s));
    QTRY_COMPARE(loader->property("status").value<PdfDocumentLoader::Status>(),
                 PdfDocumentLoader::Ready);
    QCOMPARE(loader->property("pageCount").toInt(), 3);
    QVERIFY(root->property("failure").toString().isEmpty());
}

void TestPdfDocumentLoader::registeredRasteriserIsUsed()
{
    QQmlEngine engine;
    sorin::registerPdfRasteriser(engine);
    sorin::registerPdfRasteriser(engine); // a second call changes nothing
    QCOMPARE(engine.findChildren<sorin::PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    QQmlComponent component(&engine);
    component.setData("import Sorin\nPdfDocumentLoader {}", QUrl());
    std::unique_ptr<QObject> loader(component.create());
    QVERIFY2(loader, qPrintable(component.errorString()));
    QCOMPARE(sorin::PdfRasteriser::forObject(loader.get()), sorin::PdfRasteriser::of(&engine));
    QVERIFY(sorin::PdfRasteriser::of(&engine) != sorin::PdfRasteriser::defaultInstance());
}

QTEST_MAIN(TestPdfDocumentLoader)
#include "tst_pdf_document_loader.moc"
