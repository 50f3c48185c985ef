// SPDX-License-Identifier: AGPL-3.0-or-later
// The document loader: every kind of file ends in the right status and signal, asynchronously;
// changing the path reopens, and so does a change of the file at the path, which draws nothing
// more from the old file; the loader works from QML with or without a registered rasteriser.

#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using sorin::PdfDocumentLoader;
using sorin::PdfRenderQueue;
using sorin::PdfRenderRequest;

namespace {

/// The old book's pages are portrait, the new books' landscape: a page size or bitmap tells
/// which file it was read from.
const QSizeF kOldPage(300, 400);
const QSizeF kNewPage(400, 300);

QByteArray book(int pages, QSizeF size)
{
    return pdftest::colouredBook(QList<QSizeF>(pages, size));
}

/// Asks `queue` for page `page` at one bitmap pixel per point of `size`.
PdfRenderRequest ask(PdfRenderQueue *queue, int page, QSizeF size, const QObject *requester)
{
    const auto request = queue->makeRequest(page, size, 1, false);
    Q_ASSERT(request);
    queue->request(*request, requester);
    return *request;
}

/// The images `rendered` (a spy on pageRendered) has seen for `request`.
QList<QImage> deliveries(const QSignalSpy &rendered, const PdfRenderRequest &request)
{
    QList<QImage> images;
    for (const QList<QVariant> &delivery : rendered) {
        if (delivery.at(0).value<PdfRenderRequest>() == request)
            images.append(delivery.at(1).value<QImage>());
    }
    return images;
}

/// Whether `image` shows page `page` (1-based) of a coloured book: its paper's colour (within the
/// rounding of its colour to 8 bits) in the middle and at a corner.
bool showsPage(const QImage &image, int page)
{
    const QColor colour = pdftest::pageColour(page - 1);
    const auto near = [&colour](QRgb seen) {
        return std::abs(qRed(seen) - colour.red()) <= 2
               && std::abs(qGreen(seen) - colour.green()) <= 2
               && std::abs(qBlue(seen) - colour.blue()) <= 2;
    };
    return !image.isNull() && near(image.pixel(image.width() / 2, image.height() / 2))
           && near(image.pixel(1, 1));
}

} // namespace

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
    void fileChangesOnDisk_data();
    void fileChangesOnDisk();
    void focusPageReachesTheQueue();
    void fromQml();
    void registeredRasteriserIsUsed();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestPdfDocumentLoader::initTestCase()
{
    // A failed check here makes Qt Test skip the remaining tests, so none runs against missing
    // fixtures.
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
}

void TestPdfDocumentLoader::open_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PdfDocumentLoader::Status>("status");
    QTest::addColumn<int>("pageCount");

    QTest::newRow("book") << u"book.pdf"_s << PdfDocumentLoader::Ready << 3;
    QTest::newRow("no pages: nothing to read")
            << u"zero-pages.pdf"_s << PdfDocumentLoader::Error << 0;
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
    // Both spies must exist before setPath, or a signal sent during the call would go uncounted.
    QSignalSpy failed(&loader, &PdfDocumentLoader::failed);
    QSignalSpy pageCountChanged(&loader, &PdfDocumentLoader::pageCountChanged);
    // An empty name must bypass file(), which would return the directory's own path and so test
    // opening a directory instead of having no path.
    loader.setPath(name.isEmpty() ? QString() : file(name));
    if (!name.isEmpty()) {
        // Opening never happens on the caller's thread: nothing is known yet.
        QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
        QCOMPARE(loader.pageCount(), 0);
    }
    QTRY_VERIFY(loader.status() != PdfDocumentLoader::Loading);
    QCOMPARE(loader.status(), status);
    QCOMPARE(loader.pageCount(), pageCount);
    // The count starts at 0, so a failed open leaves it unchanged and sends nothing, while the
    // book goes from 0 to 3 with one signal.
    QCOMPARE(pageCountChanged.size(), pageCount == 0 ? 0 : 1);
    // Gives a late or duplicate failure still in the event queue the chance to arrive before the
    // signals are counted.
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

    // Attached after the first open has finished, so the counts below cover the second path alone.
    QSignalSpy statusChanged(&loader, &PdfDocumentLoader::statusChanged);
    QSignalSpy pageCountChanged(&loader, &PdfDocumentLoader::pageCountChanged);
    loader.setPath(file(u"count-bomb.pdf"_s));
    QCOMPARE(loader.status(), PdfDocumentLoader::Loading);
    // The old count is dropped within setPath itself: 3 to 0 is the first signal, and 0 to 1 on
    // success is the second.
    QCOMPARE(loader.pageCount(), 0);
    QCOMPARE(pageCountChanged.size(), 1);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 1);
    QCOMPARE(pageCountChanged.size(), 2);
    QVERIFY(loader.renderQueue()->documentId() != firstDocument);
    QCOMPARE(statusChanged.size(), 2); // Loading, then Ready

    // Setting the same path again does not reopen.
    loader.setPath(file(u"count-bomb.pdf"_s));
    // Checked without waiting: a reopen would already show Loading here, as it did after the path
    // change above.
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
    // No events are processed between setPath and this reset, so a result posted to the loader is
    // still undelivered when it is destroyed.
    doomed.reset();

    // The threads carry on with the next document.
    PdfDocumentLoader next;
    next.setPath(file(u"book.pdf"_s));
    QTRY_COMPARE(next.status(), PdfDocumentLoader::Ready);
}

void TestPdfDocumentLoader::fileChangesOnDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<PdfDocumentLoader::Status>("status");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QSizeF>("pageSize");

    // The book had 6 pages; the reader is at page 3. Cut in half, it is repaired: its page tree
    // still names 6 pages, of which the first three are whole.
    QTest::newRow("truncated to half") << u"half"_s << PdfDocumentLoader::Ready << 6 << kOldPage;
    QTest::newRow("overwritten by a longer book")
            << u"longer"_s << PdfDocumentLoader::Ready << 9 << kNewPage;
    QTest::newRow("overwritten by a shorter book")
            << u"shorter"_s << PdfDocumentLoader::Ready << 2 << kNewPage;
    QTest::newRow("emptied") << u"empty"_s << PdfDocumentLoader::Error << 0 << QSizeF();
    QTest::newRow("deleted: read on from the open file")
            << u"delete"_s << PdfDocumentLoader::Ready << 6 << kOldPage;
    QTest::newRow("another book renamed over it")
            << u"rename"_s << PdfDocumentLoader::Ready << 4 << kNewPage;
    QTest::newRow("written piece by piece (a download)")
            << u"download"_s << PdfDocumentLoader::Ready << 5 << kNewPage;
    QTest::newRow("not a PDF any more") << u"text"_s << PdfDocumentLoader::Error << 0 << QSizeF();
}

void TestPdfDocumentLoader::fileChangesOnDisk()
{
    QFETCH(QString, change);
    QFETCH(PdfDocumentLoader::Status, status);
    QFETCH(int, pageCount);
    QFETCH(QSizeF, pageSize);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"book.pdf"_s);
    const QByteArray old = book(6, kOldPage);
    QVERIFY(pdftest::writeFile(path, old));
    PdfDocumentLoader loader;
    QSignalSpy failed(&loader, &PdfDocumentLoader::failed);
    loader.setFocusPage(3);
    loader.setPath(path);
    QTRY_COMPARE(loader.status(), PdfDocumentLoader::Ready);
    QCOMPARE(loader.pageCount(), 6);
    PdfRenderQueue *oldQueue = loader.renderQueue();
    QSignalSpy oldRendered(oldQueue, &PdfRenderQueue::pageRendered);
    const PdfRenderRequest shown = ask(oldQueue, 3, kOldPage, this);
    QTRY_COMPARE(deliveries(oldRendered, shown).size(), 1);
    QVERIFY(showsPage(deliveries(oldRendered, shown).at(0), 3));

    const auto inPlace = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite | QIODevice::Truncate)
               && file.write(bytes) == bytes.size();
    };
    if (change == u"half") {
        QVERIFY(QFile::resize(path, old.size() / 2));
    } else if (change == u"longer") {
        QVERIFY(inPlace(book(9, kNewPage)));
    } else if (change == u"shorter") {
        QVERIFY(inPlace(book(2, kNewPage)));
    } else if (change == u"empty") {
        QVERIFY(QFile::resize(path, 0));
    } else if (change == u"text") {
        QVERIFY(inPlace("Not a book at all.\n"));
    } else if (change == u"delete") {
        QVERIFY(QFile::remove(path));
    } else if (change == u"rename") {
        const QString next = dir.filePath(u"next.pdf"_s);
        QVERIFY(pdftest::writeFile(next, book(4, kNewPage)));
        QCOMPARE(::rename(qPrintable(next), qPrintable(path)), 0);
    } else if (change == u"download") {
        const QByteArray whole = book(5, kNewPage);
        QVERIFY(inPlace({}));
        for (qsizetype at = 0; at < whole.size(); at += 200) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write(whole.mid(at, 200)) > 0);
            file.close();
            QCoreApplication::processEvents(); // the notices of each piece come in
        }
    }

    // A page not drawn yet, asked for of the old document right after the change: it comes as
    // the old book's page or not at all, never as a blank page.
    const PdfRenderRequest next = ask(oldQueue, 4, kOldPage, this);
    if (change == u"delete") {
        QTRY_COMPARE(deliveries(oldRendered, next).size(), 1);
        QVERIFY(showsPage(deliveries(oldRendered, next).at(0), 4));
        QCOMPARE(loader.renderQueue(), oldQueue);
        QCOMPARE(loader.status(), status);
        QCOMPARE(loader.pageCount(), pageCount);
        return;
    }
    QSignalSpy pageCountChanged(&loader, &PdfDocumentLoader::pageCountChanged);
    QTRY_VERIFY_WITH_TIMEOUT(loader.renderQueue() != oldQueue, 10000);
    for (const QImage &image : deliveries(oldRendered, next))
        QVERIFY2(image.isNull() || showsPage(image, 4), "a page drawn from the changed file");
    QCOMPARE(loader.status(), status);
    QCOMPARE(failed.size(), status == PdfDocumentLoader::Error ? 1 : 0);
    if (status == PdfDocumentLoader::Error)
        return;
    // Reopened: the new count, told once if it differs (it never went through 0 meanwhile), and
    // the pages are the new file's.
    QCOMPARE(loader.pageCount(), pageCount);
    QCOMPARE(pageCountChanged.size(), pageCount == 6 ? 0 : 1);
    PdfRenderQueue *queue = loader.renderQueue();
    const int page = std::min(shown.pageNumber, pageCount);
    queue->requestPageSize(page);
    QTRY_VERIFY(queue->pageSize(page));
    QCOMPARE(*queue->pageSize(page), pageSize);
    QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
    const PdfRenderRequest reread = ask(queue, page, pageSize, this);
    QTRY_COMPARE(deliveries(rendered, reread).size(), 1);
    QVERIFY(showsPage(deliveries(rendered, reread).at(0), page));
}

void TestPdfDocumentLoader::focusPageReachesTheQueue()
{
    PdfDocumentLoader loader;
    loader.setFocusPage(2);
    loader.setPath(file(u"book.pdf"_s));
    // The page was set before there was a path, and must be in the queue as soon as setPath
    // returns, without waiting for Ready.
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
    // The caller owns the created object; declared after the engine, it is destroyed before it.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *loader = root->property("loader").value<PdfDocumentLoader *>();
    QVERIFY(loader);
    // A loader without a path has nothing open, and nothing failed.
    QCOMPARE(loader->status(), PdfDocumentLoader::Closed);
    QVERIFY(root->property("failure").toString().isEmpty());

    // Goes through the property system by name, as QML does, rather than through the C++ setter.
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
    QCOMPARE(engine.findChildren<sorin::PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
             1);

    QQmlComponent component(&engine);
    component.setData("import Sorin\nPdfDocumentLoader {}", QUrl());
    std::unique_ptr<QObject> loader(component.create());
    QVERIFY2(loader, qPrintable(component.errorString()));
    QCOMPARE(sorin::PdfRasteriser::forObject(loader.get()), sorin::PdfRasteriser::of(&engine));
    QVERIFY(sorin::PdfRasteriser::of(&engine) != sorin::PdfRasteriser::defaultInstance());
}

// Supplies main with the application object that the event-driven waits need.
QTEST_MAIN(TestPdfDocumentLoader)
#include "tst_pdf_document_loader.moc"
