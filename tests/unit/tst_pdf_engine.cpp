// SPDX-License-Identifier: AGPL-3.0-or-later
// The rendering library behind our own interface: which files open, page sizes, and what a render
// puts into the bitmap.

#include "files/pdf_fixtures.h"
#include "mupdf/pdf_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using sorin::PdfEngineDocument;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

bool isDark(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64;
}

} // namespace

class TestPdfEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void open_data();
    void open();
    void password_data();
    void password();
    void pageSizes();
    void pageTreeReadAhead_data();
    void pageTreeReadAhead();
    void render_data();
    void render();
    void antialiasing();
    void partOfThePage_data();
    void partOfThePage();
    void cancelledRender();
    void cancelStopsADecoderThatNeverLooksAtTheCookie();
    void cancelDuringRepairLeavesTheDocumentWhole_data();
    void cancelDuringRepairLeavesTheDocumentWhole();
    void impossibleRequests();
    void fileChangedAfterOpening_data();
    void fileChangedAfterOpening();
    void openFilesAreClosedOnExec();
    void corpusSmoke_data();
    void corpusSmoke();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    const QList<QSizeF> m_bookSizes = pdftest::kBookSizes;
};

void TestPdfEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
}

void TestPdfEngine::open_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pageCount"); // -1: the file does not open

    QTest::newRow("book") << u"book.pdf"_s << 3;
    QTest::newRow("no pages") << u"zero-pages.pdf"_s << 0;
    QTest::newRow("cross-reference table lost, repaired") << u"no-xref.pdf"_s << 3;
    QTest::newRow("claims 1,410,065,407 pages, has one") << u"count-bomb.pdf"_s << 1;
    QTest::newRow("list of three ending in an empty branch") << u"empty-last-branch.pdf"_s << 2;
    QTest::newRow("truncated to the header") << u"header-only.pdf"_s << -1;
    QTest::newRow("password") << u"encrypted.pdf"_s << -1;
    QTest::newRow("text") << u"text.pdf"_s << -1;
    QTest::newRow("binary") << u"binary.pdf"_s << -1;
    QTest::newRow("empty") << u"empty.pdf"_s << -1;
    QTest::newRow("directory") << u"folder.pdf"_s << -1;
    QTest::newRow("missing") << u"nowhere.pdf"_s << -1;
}

void TestPdfEngine::open()
{
    QFETCH(QString, name);
    QFETCH(int, pageCount);

    QString error;
    const auto document = PdfEngineDocument::open(file(name), &error);
    if (pageCount < 0) {
        QVERIFY(!document);
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->pageCount(), pageCount);
    }
}

void TestPdfEngine::password_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");

    QTest::newRow("AES-256, user password") << u"aes256.pdf"_s << u"hidden-秘密"_s << true;
    QTest::newRow("AES-256, owner password") << u"aes256.pdf"_s << u"owner-256"_s << true;
    QTest::newRow("AES-256, none") << u"aes256.pdf"_s << QString() << false;
    QTest::newRow("AES-256, wrong") << u"aes256.pdf"_s << u"hidden-"_s << false;
    QTest::newRow("AES-256, the user password's first part")
            << u"aes256.pdf"_s << u"hidden"_s << false;
    QTest::newRow("RC4 128, user password") << u"rc4-128.pdf"_s << u"rc4-secret"_s << true;
    QTest::newRow("RC4 128, wrong") << u"rc4-128.pdf"_s << u"RC4-SECRET"_s << false;
    QTest::newRow("owner password only, none") << u"owner-only.pdf"_s << QString() << true;
    QTest::newRow("owner password only, any") << u"owner-only.pdf"_s << u"whatever"_s << true;
}

void TestPdfEngine::password()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, opens);

    const QString path = qEnvironmentVariable("SORIN_TEST_DATA") + u"/password/"_s + name;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY2(fd >= 0, qPrintable(path));
    QString error;
    bool locked = true;
    const auto document = PdfEngineDocument::openFile(fd, &error, password.toUtf8(), &locked);
    QCOMPARE(bool(document), opens);
    QCOMPARE(locked, !opens);
    if (!document) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Unlocked, the pages read as any book's: the mark drawn on page 1.
    QCOMPARE(document->pageCount(), 2);
    const QImage image = document->render(0, QSize(300, 400), true, nullptr, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QVERIFY(isDark(image.pixel(100, 100)));
    QCOMPARE(image.pixel(250, 350), kWhite);
}

void TestPdfEngine::pageSizes()
{
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    for (int i = 0; i < m_bookSizes.size(); ++i)
        QCOMPARE(book->pageSize(i), std::optional(m_bookSizes[i]));
    QCOMPARE(book->pageSize(3), std::nullopt);
    QCOMPARE(book->pageSize(-1), std::nullopt);

    const auto broken = PdfEngineDocument::open(file(u"broken-page.pdf"_s), nullptr);
    QVERIFY(broken);
    QCOMPARE(broken->pageCount(), 3);
    QCOMPARE(broken->pageSize(0), std::optional(QSizeF(200, 300)));
    QString error;
    QCOMPARE(broken->pageSize(1, &error), std::nullopt);
    QVERIFY(!error.isEmpty());
    QCOMPARE(broken->pageSize(2), std::optional(QSizeF(400, 250)));
}

void TestPdfEngine::pageTreeReadAhead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readsTree");
    QTest::newRow("book") << u"book.pdf"_s << true;
    QTest::newRow("a page that cannot be read") << u"broken-page.pdf"_s << true;
    QTest::newRow("empty last branch") << u"empty-last-branch.pdf"_s << true;
    QTest::newRow("claims millions of pages") << u"count-bomb.pdf"_s << false;
}

// Reading the page tree ahead changes no page's size or failure, and a book claiming more pages
// than the limit is not walked.
void TestPdfEngine::pageTreeReadAhead()
{
    QFETCH(QString, name);
    QFETCH(bool, readsTree);
    const auto ahead = PdfEngineDocument::open(file(name), nullptr);
    const auto plain = PdfEngineDocument::open(file(name), nullptr);
    QVERIFY(ahead && plain);
    QCOMPARE(ahead->needsPageTree(), readsTree);
    ahead->readPageTree();
    QVERIFY(!ahead->needsPageTree());
    for (int i = std::max(0, ahead->pageCount() - 5); i < ahead->pageCount(); ++i)
        QCOMPARE(ahead->pageSize(i), plain->pageSize(i));
}

void TestPdfEngine::render_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("pixelSize");

    // The reader's own resolution (height / width pixels per point) and others, including a
    // bitmap whose shape differs from the page's (the page is stretched over it).
    QTest::newRow("A4 at the reader's ratio") << 0 << QSize(842, 1191);
    QTest::newRow("landscape") << 1 << QSize(595, 420);
    QTest::newRow("small page enlarged") << 2 << QSize(600, 840);
    QTest::newRow("stretched") << 0 << QSize(400, 400);
}

void TestPdfEngine::render()
{
    QFETCH(int, page);
    QFETCH(QSize, pixelSize);

    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    QString error;
    const QImage image = book->render(page, pixelSize, true, nullptr, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), pixelSize);

    const QSizeF pageSize = m_bookSizes[page];
    const qreal sx = pixelSize.width() / pageSize.width();
    const qreal sy = pixelSize.height() / pageSize.height();
    const QPoint markCentre(int(pdftest::kMark.center().x() * sx),
                            int(pdftest::kMark.center().y() * sy));
    QVERIFY(isDark(image.pixel(markCentre)));
    // The background is filled white, opaque, also where the page draws nothing.
    QCOMPARE(image.pixel(pixelSize.width() - 2, pixelSize.height() - 2), kWhite);
    QCOMPARE(image.pixel(int(pdftest::kMark.right() * sx) + 3, markCentre.y()), kWhite);
}

void TestPdfEngine::partOfThePage_data()
{
    QTest::addColumn<QRect>("region");
    QTest::newRow("around the mark") << QRect(100, 150, 300, 260);
    QTest::newRow("the top-left corner") << QRect(0, 0, 64, 48);
    QTest::newRow("the bottom-right corner") << QRect(1090, 1584, 100, 100);
}

// A part of the page is the same part of the whole page's bitmap, as a bitmap of its own size.
void TestPdfEngine::partOfThePage()
{
    QFETCH(QRect, region);
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    const QSize whole(1190, 1684); // page 1, A4, at twice the reader's ratio
    const QImage full = book->render(0, whole, true);
    QString error;
    const QImage part = book->render(0, whole, true, nullptr, &error, region);
    QVERIFY2(!part.isNull(), qPrintable(error));
    QCOMPARE(part.size(), region.size());
    const QImage expected = full.copy(region).convertToFormat(part.format());
    int worst = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb a = part.pixel(x, y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(worst <= 8, qPrintable(u"a pixel differs by %1"_s.arg(worst)));

    // A part outside the page renders nothing.
    QVERIFY(book->render(0, whole, true, nullptr, &error, QRect(1100, 0, 200, 10)).isNull());
}

void TestPdfEngine::antialiasing()
{
    // At about half scale the mark's edges fall inside pixels: antialiasing shades them grey,
    // without it every pixel is black or white.
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    const auto colours = [](const QImage &image) {
        QSet<QRgb> found;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                found.insert(image.pixel(x, y));
        }
        return found.size();
    };
    const QImage smooth = book->render(0, QSize(297, 421), true);
    const QImage sharp = book->render(0, QSize(297, 421), false);
    QVERIFY(!smooth.isNull() && !sharp.isNull());
    QVERIFY(colours(smooth) > 2);
    QCOMPARE(colours(sharp), 2);
}

void TestPdfEngine::cancelledRender()
{
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    sorin::PdfRenderCookie cookie;
    QVERIFY(!cookie.isAborted());
    cookie.abort();
    QVERIFY(cookie.isAborted());
    QString error;
    QVERIFY(book->render(0, QSize(842, 1191), true, &cookie, &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestPdfEngine::cancelStopsADecoderThatNeverLooksAtTheCookie()
{
    // A fuzzed JBIG2 image whose symbol dictionary decodes for minutes, allocating symbol after
    // symbol, without the rendering library looking at the cancel flag. Cancelling it once it is
    // under way ends the render soon, as a failure, instead of holding the thread for minutes.
    const QString path = qEnvironmentVariable("SORIN_TEST_DATA")
                         + u"/engine/jbig2-symbols-decoded-for-minutes.pdf"_s;
    QString error;
    const auto document = PdfEngineDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    const qint64 before = peakResidentBytes();
    sorin::PdfRenderCookie cookie;
    std::atomic<bool> finished = false;
    QImage image;
    QString renderError;
    std::thread renderer([&] {
        image = document->render(0, QSize(500, 760), true, &cookie, &renderError);
        finished = true;
    });
    // Under way: the decoder has taken tens of megabytes and is still going.
    QTRY_VERIFY_WITH_TIMEOUT(peakResidentBytes() > before + (48 << 20) || finished, 60000);
    QVERIFY(!finished);
    cookie.abort();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    renderer.join();
    QVERIFY(image.isNull());
    QVERIFY(!renderError.isEmpty());

    // The engine is still good for other documents.
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    QVERIFY(!book->render(0, QSize(297, 421), true).isNull());
}

void TestPdfEngine::cancelDuringRepairLeavesTheDocumentWhole_data()
{
    // When the render is cancelled, as a fraction of the time the first render of a fresh copy
    // takes (nearly all of it rebuilding the cross-reference table).
    QTest::addColumn<double>("cancelAt");
    for (double at : {0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.5, 0.8})
        QTest::addRow("cancelled at %d%%", int(at * 100)) << at;
}

void TestPdfEngine::cancelDuringRepairLeavesTheDocumentWhole()
{
    // The rendering library repairs a damaged file's cross-reference table once, throwing the old
    // one away first. A cancel that stopped the repair half-way would leave the document without
    // its objects: every later render of it would fail, though the file is fine.
    QFETCH(double, cancelAt);
    const QString path = file(u"misplaced-content.pdf"_s);
    if (!QFileInfo::exists(path))
        QVERIFY(pdftest::writeFile(path, pdftest::misplacedContentPdf(30000)));
    const QSize size(200, 300);
    // The shorter of two, the file being read from the system's cache the second time.
    static const qint64 repairMicroseconds = [&] {
        qint64 shortest = -1;
        for (int i = 0; i < 2; ++i) {
            const auto fresh = PdfEngineDocument::open(path, nullptr);
            QElapsedTimer clock;
            clock.start();
            if (!fresh || fresh->render(0, size, true).isNull())
                return qint64(-1);
            const qint64 took = clock.nsecsElapsed() / 1000;
            shortest = shortest < 0 ? took : std::min(shortest, took);
        }
        return shortest;
    }();
    QVERIFY2(repairMicroseconds > 0, "a fresh copy renders the damaged file");

    QString error;
    const auto document = PdfEngineDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    sorin::PdfRenderCookie cookie;
    std::thread renderer([&] { document->render(0, size, true, &cookie); });
    // The delay is what the row varies: when the cancel lands in the repair.
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(cancelAt * repairMicroseconds)));
    cookie.abort();
    renderer.join();

    const QImage image = document->render(0, size, true, nullptr, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QVERIFY(isDark(image.pixel(100, 100)));
}

void TestPdfEngine::impossibleRequests()
{
    const auto book = PdfEngineDocument::open(file(u"book.pdf"_s), nullptr);
    QVERIFY(book);
    QVERIFY(book->render(-1, QSize(100, 100), true).isNull());
    QVERIFY(book->render(3, QSize(100, 100), true).isNull());
    QVERIFY(book->render(0, QSize(0, 100), true).isNull());
    QVERIFY(book->render(0, QSize(100, -1), true).isNull());

    const auto broken = PdfEngineDocument::open(file(u"broken-page.pdf"_s), nullptr);
    QVERIFY(broken);
    QVERIFY(broken->render(1, QSize(100, 100), true).isNull());
    QVERIFY(!broken->render(2, QSize(100, 100), true).isNull());
}

void TestPdfEngine::fileChangedAfterOpening_data()
{
    QTest::addColumn<QString>("change");

    // Each leaves the open file's bytes other than those the document was opened from: a page
    // drawn from them would be a blank page that looks real, or another book's.
    QTest::newRow("truncated to half") << u"half"_s;
    QTest::newRow("emptied") << u"empty"_s;
    QTest::newRow("overwritten by a longer book") << u"longer"_s;
    QTest::newRow("overwritten by a shorter book") << u"shorter"_s;
}

void TestPdfEngine::fileChangedAfterOpening()
{
    QFETCH(QString, change);

    // A book of many pages that nothing has read yet past its first: the pages asked for after
    // the change are read from the changed file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"book.pdf"_s);
    const QList<QSizeF> sizes(12, QSizeF(300, 400));
    QByteArray original = pdftest::colouredBook(sizes);
    QVERIFY(pdftest::writeFile(path, original));
    const auto book = PdfEngineDocument::open(path, nullptr);
    QVERIFY(book);
    QVERIFY(!book->render(0, QSize(30, 40), false).isNull());

    QByteArray replacement;
    if (change == u"half")
        replacement = original.left(original.size() / 2);
    else if (change == u"longer")
        replacement = pdftest::colouredBook(QList<QSizeF>(20, QSizeF(400, 300)));
    else if (change == u"shorter")
        replacement = pdftest::colouredBook(QList<QSizeF>(2, QSizeF(400, 300)));
    QFile file(path); // written in place: the open file is the one that changes
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(file.write(replacement), replacement.size());
    file.close();

    for (int page : {1, 5, 11}) {
        QString error;
        const QImage image = book->render(page, QSize(30, 40), false, nullptr, &error);
        QVERIFY2(image.isNull(), qPrintable(u"page %1 was drawn"_s.arg(page + 1)));
        QVERIFY(!error.isEmpty());
        QVERIFY(!book->pageSize(page));
    }
}

void TestPdfEngine::openFilesAreClosedOnExec()
{
    // A program the reader starts (the file dialog) must not inherit the open books: every
    // descriptor of an open document's file is closed on exec.
    const QString path = QFileInfo(file(u"book.pdf"_s)).canonicalFilePath();
    const auto first = PdfEngineDocument::open(path, nullptr);
    const auto second = PdfEngineDocument::open(path, nullptr);
    QVERIFY(first && second);
    QVERIFY(!first->render(0, QSize(100, 140), true).isNull());
    int found = 0;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() != path)
            continue;
        ++found;
        const int flags = fcntl(name.toInt(), F_GETFD);
        QVERIFY2(flags >= 0 && (flags & FD_CLOEXEC), qPrintable(u"descriptor "_s + name));
    }
    QCOMPARE(found, 2);
}

void TestPdfEngine::corpusSmoke_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pageCount"); // -1: the file does not open
    QTest::addColumn<bool>("mustRender"); // false: hostile; rendering may fail but must end

    QTest::newRow("manual, 311 pages") << u"deb_gnuplot-doc_gnuplot.pdf"_s << 311 << true;
    QTest::newRow("JBIG2 scan") << u"pike_jbig2.pdf"_s << 1 << true;
    QTest::newRow("CCITT scans") << u"qpdf_fax-decode-parms.pdf"_s << 10 << true;
    QTest::newRow("/UserUnit 72") << u"pdfjs_issue19176.pdf"_s << 1 << true;
    QTest::newRow("rotated pages") << u"pyss_015-arabic_habibi-rotated.pdf"_s << 4 << true;
    QTest::newRow("claims 1,410,065,407 pages") << u"pdfjs_poppler-67295-0.pdf"_s << 1 << true;
    QTest::newRow("user password") << u"pypdf_encryption_r2-user-password.pdf"_s << -1 << true;
    QTest::newRow("empty user password opens")
            << u"pypdf_encryption_r3-empty-password.pdf"_s << 1 << true;
    QTest::newRow("JPEG named .pdf") << u"pdfium_mona_lisa.jpg.pdf"_s << -1 << true;
    // Decodes to gigabytes: the rendering library's memory limit stops it in well under a second.
    QTest::newRow("decompression bomb") << u"pdfjs_bomb_giant.pdf"_s << 1 << false;
    QTest::newRow("content stream cycle")
            << u"pdfjs_ContentStreamCycleType3insideType3.pdf"_s << 1 << false;
    QTest::newRow("hangs other readers") << u"qpdf_shared-unnamed-field.pdf"_s << 1 << false;
}

void TestPdfEngine::corpusSmoke()
{
    QFETCH(QString, name);
    QFETCH(int, pageCount);
    QFETCH(bool, mustRender);

    const QString path = QDir(qEnvironmentVariable("SORIN_TEST_CORPUS")).filePath(name);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    QString error;
    const auto document = PdfEngineDocument::open(path, &error);
    if (pageCount < 0) {
        QVERIFY(!document);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->pageCount(), pageCount);
    // As the render threads do when nothing waits.
    document->readPageTree();
    const auto size = document->pageSize(0, &error);
    QVERIFY2(size, qPrintable(error));
    const QSize pixels(qRound(size->width()), qRound(size->height()));
    QVERIFY(!pixels.isEmpty());
    const QImage image =
            document->render(0, pixels.boundedTo(QSize(1200, 1200)), true, nullptr, &error);
    if (mustRender)
        QVERIFY2(!image.isNull(), qPrintable(error));
}

QTEST_MAIN(TestPdfEngine)
#include "tst_pdf_engine.moc"
