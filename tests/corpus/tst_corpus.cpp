// SPDX-License-Identifier: AGPL-3.0-or-later
// Every file of the robustness corpus (tests/corpus/files, and the folders SORIN_CORPUS names)
// goes through the reader's real document loader, page views and render queue, as the page strip
// uses them: the file opens and its first pages render or show the placeholder, or it takes the
// open-failure path. Never a crash, a hang or memory beyond a cap.
//
// Each file is probed in a child process (this executable run with --probe FILE) under an
// address-space limit, so a file that crashes or runs away fails its own row and the rest still
// run. The child prints what it saw as one JSON line; the parent checks it against the reference
// tools' page counts in the folder's SOURCES.tsv, where it has one.

#include "pdf_document_loader.h"
#include "pdf_page_view.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

/// Pages rendered per file: the page in view when a book opens, and the next one.
constexpr int kPagesProbed = 2;

/// Time for the document to open (or be found unusable). Opening cannot be stopped once it has
/// started, so a file that takes longer counts as a hang.
constexpr int kOpenLimitMs = 30'000;
/// Time for one page's size to be read.
constexpr int kPageSizeLimitMs = 30'000;
/// Time a render may take before the child gives up on it, as a reader who pages on would: the
/// request is released, which aborts the render, and the page keeps its placeholder.
constexpr int kRenderLimitMs = 20'000;
/// Time the render threads have to come back once everything was released and the document
/// closed; longer is a render that cannot be stopped.
constexpr int kStopLimitMs = 15'000;
/// The parent's limit for one child, beyond all of the above: past it the child is killed.
constexpr int kChildLimitMs = 150'000;

/// The peak resident memory one file may cost, everything included: the rendering library's own
/// limit (1 GB), the page cache (128 MB), two bitmaps in flight at their largest (2 x 128 MB) and
/// the program itself.
constexpr qint64 kResidentCapBytes = qint64(1700) << 20;
/// Address-space limit of the child: a backstop that stops a runaway file long before it could
/// take the machine's memory. Address space runs well ahead of resident memory (thread stacks and
/// allocator arenas are reserved, not used), so it is set above the resident cap. Not applied
/// under AddressSanitizer, whose shadow memory reserves terabytes; its hard RSS limit serves there.
constexpr rlim_t kAddressSpaceLimit = rlim_t(4) << 30;

/// Files whose page count may differ from the count both reference tools agree on, each with the
/// reason. Empty while every such file opens with the agreed count.
const QHash<QString, QString> &countExceptions()
{
    static const QHash<QString, QString> exceptions{};
    return exceptions;
}

// ----- child: probe one file ---------------------------------------------------------------

/// Runs the event loop until `done` holds or `limitMs` passed; whether `done` holds.
template<typename Predicate>
bool waitUntil(Predicate done, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

qint64 peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

/// One page as the page strip sees it: its size from a page view, then its bitmap at the strip's
/// resolution (page height / page width bitmap pixels per point) from the render queue.
QJsonObject probePage(PdfDocumentLoader &loader, int pageNumber, QString *hang)
{
    QJsonObject page{{u"page"_s, pageNumber}};
    PdfRenderQueue *queue = loader.renderQueue();
    PdfPageView view;
    view.setDocument(&loader);
    view.setPageNumber(pageNumber);
    const bool sized =
            waitUntil([&] { return view.sizeKnown() || queue->isPageSizeUnavailable(pageNumber); },
                      kPageSizeLimitMs);
    if (!sized) {
        *hang = u"reading the size of page %1"_s.arg(pageNumber);
        return page;
    }
    const QSizeF size = view.pageSize(); // the provisional size when the page cannot be loaded
    page.insert(u"sizeKnown"_s, view.sizeKnown());
    page.insert(u"width"_s, size.width());
    page.insert(u"height"_s, size.height());

    const auto request = queue->makeRequest(pageNumber, size, size.height() / size.width(), true);
    if (!request) {
        page.insert(u"result"_s, u"placeholder"_s);
        return page;
    }
    std::optional<QImage> image;
    QObject requester;
    const auto connection =
            QObject::connect(queue, &PdfRenderQueue::pageRendered, &requester,
                             [&](const PdfRenderRequest &done, const QImage &bitmap) {
                                 if (done == *request)
                                     image = bitmap;
                             });
    const QImage cached = queue->cachedBitmap(*request);
    if (!cached.isNull())
        image = cached;
    else if (!queue->hasFailed(*request))
        queue->request(*request, &requester);
    else
        image = QImage();
    QElapsedTimer clock;
    clock.start();
    if (!waitUntil([&] { return image.has_value(); }, kRenderLimitMs)) {
        // The reader has moved on: the render is released, which stops it.
        queue->release(*request, &requester);
        page.insert(u"result"_s, u"cancelled"_s);
        QObject::disconnect(connection);
        return page;
    }
    QObject::disconnect(connection);
    page.insert(u"renderMs"_s, clock.elapsed());
    if (image->isNull()) {
        page.insert(u"result"_s, u"placeholder"_s);
    } else {
        page.insert(u"result"_s, u"rendered"_s);
        page.insert(u"sizeMatches"_s, image->size() == request->pixelSize);
    }
    return page;
}

int probe(const QString &path)
{
    if (!kAddressSanitizer) {
        const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    QJsonObject result;
    QString hang;
    {
        auto loader = std::make_unique<PdfDocumentLoader>();
        loader->setFocusPage(1); // as the strip does: the first page is in view
        loader->setPath(path);
        if (!waitUntil([&] { return loader->status() != PdfDocumentLoader::Loading; },
                       kOpenLimitMs)) {
            hang = u"opening"_s;
        } else if (loader->status() == PdfDocumentLoader::Error) {
            result.insert(u"status"_s, u"error"_s);
            result.insert(u"message"_s, loader->errorString());
        } else if (loader->status() == PdfDocumentLoader::Locked) {
            result.insert(u"status"_s, u"locked"_s);
        } else {
            result.insert(u"status"_s, u"ready"_s);
            result.insert(u"pageCount"_s, loader->pageCount());
            QJsonArray pages;
            for (int n = 1; n <= std::min(loader->pageCount(), kPagesProbed) && hang.isEmpty(); ++n)
                pages.append(probePage(*loader, n, &hang));
            result.insert(u"pages"_s, pages);
        }
    }
    // The document is closed; every render, prefetches included, must now come to an end.
    PdfRasteriser *rasteriser = PdfRasteriser::defaultInstance();
    if (hang.isEmpty() && !rasteriser->threadPool()->waitForDone(kStopLimitMs))
        hang = u"stopping the render threads after the document was closed"_s;
    if (!hang.isEmpty())
        result.insert(u"hang"_s, hang);
    result.insert(u"peakResidentBytes"_s, peakResidentBytes());
    const QByteArray line = QJsonDocument(result).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    // A render that would not stop keeps its thread: leave without joining it.
    if (!hang.isEmpty())
        std::_Exit(0);
    return 0;
}

// ----- parent: the test ---------------------------------------------------------------------

/// A page count that both reference tools printed and agree on, if they do.
std::optional<int> agreedPageCount(const QString &pdfinfo, const QString &mutool)
{
    static const QRegularExpression count(u"^ok: (\\d+) pages?"_s);
    const auto a = count.match(pdfinfo);
    const auto b = count.match(mutool);
    if (!a.hasMatch() || !b.hasMatch() || a.captured(1) != b.captured(1))
        return std::nullopt;
    return a.captured(1).toInt();
}

struct Reference
{
    QString category;
    std::optional<int> pageCount;
    bool needsPassword = false; ///< both tools refused it for want of a password
};

QHash<QString, Reference> readSources(const QString &tsvPath)
{
    QHash<QString, Reference> sources;
    QFile file(tsvPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sources;
    const QStringList header = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
    const qsizetype fileColumn = header.indexOf(u"file"_s);
    const qsizetype categoryColumn = header.indexOf(u"category"_s);
    const qsizetype pdfinfoColumn = header.indexOf(u"pdfinfo_result"_s);
    const qsizetype mutoolColumn = header.indexOf(u"mutool_info_result"_s);
    while (!file.atEnd()) {
        const QStringList row = QString::fromUtf8(file.readLine()).chopped(1).split(u'\t');
        if (row.size() < header.size())
            continue;
        const QString &pdfinfo = row[pdfinfoColumn];
        const QString &mutool = row[mutoolColumn];
        Reference ref;
        ref.category = row[categoryColumn];
        ref.pageCount = agreedPageCount(pdfinfo, mutool);
        ref.needsPassword = pdfinfo.startsWith(u"error"_s) && mutool.startsWith(u"error"_s)
                            && pdfinfo.contains(u"password"_s, Qt::CaseInsensitive)
                            && mutool.contains(u"password"_s, Qt::CaseInsensitive);
        sources.insert(row[fileColumn], ref);
    }
    return sources;
}

/// The folders whose PDF files are probed: the repository's corpus (SORIN_TEST_CORPUS, set by
/// the build), then any that SORIN_CORPUS names, separated by colons.
QStringList corpusFolders()
{
    QStringList folders{qEnvironmentVariable("SORIN_TEST_CORPUS")};
    folders += qEnvironmentVariable("SORIN_CORPUS").split(u':', Qt::SkipEmptyParts);
    return folders;
}

} // namespace

class TestCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void file_data();
    void file();

private:
    /// Each folder's SOURCES.tsv, by folder.
    QHash<QString, QHash<QString, Reference>> m_sources;
};

void TestCorpus::initTestCase()
{
    const QStringList folders = corpusFolders();
    for (const QString &folder : folders) {
        QVERIFY2(QDir(folder).exists(), qPrintable(u"no corpus folder at '%1'"_s.arg(folder)));
        m_sources.insert(folder, readSources(QDir(folder).filePath(u"SOURCES.tsv"_s)));
    }
    QVERIFY2(!m_sources.value(folders.first()).isEmpty(),
             "the repository's SOURCES.tsv lists its corpus files");
}

void TestCorpus::file_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    const QStringList folders = corpusFolders();
    for (const QString &folder : folders) {
        const QStringList names = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            // The repository's files by name; those of further folders by their path.
            const QString tag = folder == folders.first() ? name : QDir(folder).filePath(name);
            QTest::newRow(qPrintable(tag)) << folder << name;
        }
    }
}

void TestCorpus::file()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (kAddressSanitizer) {
        // The same cap on resident memory, enforced by the sanitizer's own watchdog.
        env.insert(u"ASAN_OPTIONS"_s, u"%1:hard_rss_limit_mb=%2"_s.arg(env.value(u"ASAN_OPTIONS"_s))
                                              .arg(kResidentCapBytes >> 20));
    }
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--probe"_s, QDir(folder).filePath(name)});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the file did not finish within the child's time limit");
    }
    const QByteArray errors = child.readAllStandardError().right(4000);
    QVERIFY2(child.exitStatus() == QProcess::NormalExit,
             qPrintable(u"the child crashed:\n"_s + QString::fromUtf8(errors)));
    QVERIFY2(child.exitCode() == 0,
             qPrintable(
                     u"exit code %1:\n%2"_s.arg(child.exitCode()).arg(QString::fromUtf8(errors))));
    const QByteArray output = child.readAllStandardOutput().trimmed();
    const QJsonObject result = QJsonDocument::fromJson(output.split('\n').last()).object();
    QVERIFY2(!result.isEmpty(), output.constData());
    qInfo().noquote() << name << QString::fromUtf8(output);

    QVERIFY2(!result.contains(u"hang"_s), qPrintable(u"hang: "_s + result[u"hang"_s].toString()));
    if (!kAddressSanitizer) {
        const qint64 peak = result[u"peakResidentBytes"_s].toInteger();
        QVERIFY2(peak <= kResidentCapBytes,
                 qPrintable(u"peak resident memory %1 MB"_s.arg(peak >> 20)));
    }

    const QString status = result[u"status"_s].toString();
    QVERIFY(status == u"ready" || status == u"error" || status == u"locked");
    if (status == u"locked") {
        // Asks for its password: nothing else is known of it yet.
    } else if (status == u"error") {
        QVERIFY2(!result[u"message"_s].toString().isEmpty(), "an open failure says why");
    } else {
        const QJsonArray pages = result[u"pages"_s].toArray();
        QCOMPARE(pages.size(), std::min(result[u"pageCount"_s].toInt(), kPagesProbed));
        for (const auto &value : pages) {
            const QJsonObject page = value.toObject();
            const QString outcome = page[u"result"_s].toString();
            QVERIFY2(outcome == u"rendered" || outcome == u"placeholder" || outcome == u"cancelled",
                     qPrintable(outcome));
            if (outcome == u"rendered")
                QVERIFY2(page[u"sizeMatches"_s].toBool(), "the bitmap has the requested size");
            QVERIFY(page[u"width"_s].toDouble() > 0 && page[u"height"_s].toDouble() > 0);
        }
    }

    const Reference ref = m_sources.value(folder).value(name);
    if (countExceptions().contains(name)) {
        qInfo().noquote() << "page count not compared:" << countExceptions().value(name);
        return;
    }
    // A document that needs a password asks for it, unless the rendering library cannot read its
    // lock at all (a damaged encryption dictionary), which is an open failure.
    if (ref.needsPassword)
        QVERIFY2(status == u"locked"
                         || (status == u"error"
                             && result[u"message"_s].toString().contains(u"encryption"_s)),
                 "a document that needs a password asks for it");
    if (ref.pageCount) {
        QVERIFY2(status == u"ready",
                 qPrintable(u"both reference tools open it: "_s + result[u"message"_s].toString()));
        QCOMPARE(result[u"pageCount"_s].toInt(), *ref.pageCount);
    }
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--probe") == 0) {
        QCoreApplication app(argc, argv);
        return probe(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestCorpus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_corpus.moc"
