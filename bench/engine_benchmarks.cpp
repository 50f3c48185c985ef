// SPDX-License-Identifier: AGPL-3.0-or-later
// Benchmarks of the rendering layer on its own: opening, the first page, per-page rendering against
// other engines and the JPEG decode, and the render threads' throughput.

#include "engine_benchmarks.h"

#include "children/pdf_child_document.h"
#include "children/pdf_render_children.h"
#include "mupdf/pdf_engine.h"
#include "pdf_document_loader.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"
#include "queue/pdf_render_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

using namespace Qt::StringLiterals;

namespace sorin::bench {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reader lays a page out with ratio = page height / page width bitmap pixels per point.
QSize readerBitmapSize(QSizeF pageSize)
{
    return pdfBitmapSize(pageSize, pageSize.height() / pageSize.width());
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// --- JPEG decode floor ---------------------------------------------------------------------------

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

/// Decodes `data` with libjpeg-turbo into a bitmap of its own components (one byte a pixel for a
/// greyscale page) at `scaleEighths`/8 of its size; returns the ms taken, or NaN.
double decodeJpegMs(const QByteArray &data, int scaleEighths = 8, QSize *decodedSize = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    std::vector<unsigned char> bitmap;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return kNaN;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = static_cast<unsigned int>(scaleEighths);
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * size_t(info.output_components);
    bitmap.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (decodedSize)
        *decodedSize = QSize(int(info.output_width), int(info.output_height));
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return elapsedMs(timer);
}

/// The smallest libjpeg scale (in eighths) whose decode is at least `bitmap` on both sides: what a
/// renderer that decodes at a reduced scale would decode to.
int scaleFor(const QByteArray &data, QSize bitmap)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        QSize decoded;
        decodeJpegMs(data, eighths, &decoded);
        if (decoded.width() >= bitmap.width() && decoded.height() >= bitmap.height())
            return eighths;
    }
    return 8;
}

// --- (a) open ------------------------------------------------------------------------------------

double engineOpenMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    auto document = PdfEngineDocument::open(path, nullptr);
    const double took = document && document->pageCount() > 0 ? elapsedMs(timer) : kNaN;
    return took;
}

double loaderOpenMs(const QString &path)
{
    PdfDocumentLoader loader;
    QElapsedTimer timer;
    timer.start();
    loader.setPath(path);
    if (!waitFor([&] { return loader.status() != PdfDocumentLoader::Loading; }))
        return kNaN;
    return loader.status() == PdfDocumentLoader::Ready ? elapsedMs(timer) : kNaN;
}

// --- (b) first page ------------------------------------------------------------------------------

// The reader's own wiring of one page: a page view for the size, a texture that asks for the bitmap
// at the page size with ratio height / width, the loader focused on page 1.
const QByteArray kFirstPageScene = R"(
import QtQuick
import Sorin

Item {
    property alias loader: loader
    property alias texture: texture
    PdfDocumentLoader { id: loader; focusPage: 1 }
    PdfPageView { id: pageView; document: loader; pageNumber: 1 }
    PdfTexture {
        id: texture
        width: 100; height: 100
        document: loader
        pageNumber: 1
        pageSize: pageView.pageSize
        pixelRatio: pageView.pageSize.height / pageView.pageSize.width
    }
}
)";

double engineFirstPageMs(const QString &path, const QString &password = QString())
{
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    auto document = PdfEngineDocument::openFile(fd, nullptr, password.toUtf8());
    const auto size = document ? document->pageSize(0) : std::nullopt;
    if (!size)
        return kNaN;
    const QImage image = document->render(0, readerBitmapSize(*size), true);
    return image.isNull() ? kNaN : elapsedMs(timer);
}

// --- (c) per-page render -------------------------------------------------------------------------

struct PageRange
{
    QString book;
    int first = 0; ///< 1-based
    int count = 0;
    bool scanned = false;
    QSize bitmap; ///< the reader's bitmap size, the same for every page of the range
};

/// `count` pages of `book` from `first`, at the reader's bitmap size for the first of them.
PageRange pageRange(const QString &book, int first, int count, bool scanned)
{
    PageRange range{book, first, count, scanned, {}};
    auto document = PdfEngineDocument::open(book, nullptr);
    if (const auto size = document ? document->pageSize(first - 1) : std::nullopt)
        range.bitmap = readerBitmapSize(*size);
    return range;
}

/// Mean ms per page of our engine rendering the range at the reader's size, on a freshly opened
/// document (nothing decoded is reused from an earlier round). The first page is rendered but not
/// counted, as the external engines' first page is not (fonts are loaded there).
double oursPerPageMs(const PageRange &range)
{
    auto document = PdfEngineDocument::open(range.book, nullptr);
    if (!document || document->render(range.first - 1, range.bitmap, true).isNull())
        return kNaN;
    double total = 0;
    for (int page = range.first + 1; page < range.first + range.count; ++page) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = document->render(page - 1, range.bitmap, true);
        if (image.isNull())
            return kNaN;
        total += elapsedMs(timer);
    }
    return total / (range.count - 1);
}

/// Mean ms per page of an external renderer: the time for the whole range less the time for its
/// first page alone, over the pages after the first, so that starting the program, opening the
/// book and the first page do not count.
double externalPerPageMs(const std::function<QStringList(int first, int last)> &arguments,
                         const QString &program, const PageRange &range)
{
    const int last = range.first + range.count - 1;
    const double all = timeProcessMs(program, arguments(range.first, last));
    const double one = timeProcessMs(program, arguments(range.first, range.first));
    return (all - one) / (range.count - 1);
}

double floorPerPageMs(const QList<QByteArray> &jpegs, int scaleEighths)
{
    double total = 0;
    for (const QByteArray &data : jpegs)
        total += decodeJpegMs(data, scaleEighths);
    return total / double(jpegs.size());
}

void renderRange(const Options &options, const PageRange &range, const QString &title)
{
    const QString w = QString::number(range.bitmap.width());
    const QString h = QString::number(range.bitmap.height());
    // pdftoppm must write its pages somewhere: into memory (/dev/shm) when there is such a place.
    const QString scratchRoot =
            QFileInfo(u"/dev/shm"_s).isWritable() ? u"/dev/shm"_s : QDir::tempPath();
    QTemporaryDir scratch(scratchRoot + u"/sorin-bench-XXXXXX"_s);

    const auto mutoolArgs = [&](int first, int last) {
        // No output file: mutool draws each page and throws the bitmap away.
        return QStringList{u"draw"_s, u"-q"_s,    u"-w"_s,
                           w,         u"-h"_s,    h,
                           u"-f"_s,   range.book, u"%1-%2"_s.arg(first).arg(last)};
    };
    const auto pdftoppmArgs = [&](int first, int last) {
        return QStringList{u"-scale-to-x"_s, w,
                           u"-scale-to-y"_s, h,
                           u"-f"_s,          QString::number(first),
                           u"-l"_s,          QString::number(last),
                           range.book,       scratch.path() + u"/page"_s};
    };

    QList<std::function<double()>> variants{
            [&] { return oursPerPageMs(range); },
            [&] { return externalPerPageMs(mutoolArgs, options.mutool, range); },
            [&] { return externalPerPageMs(pdftoppmArgs, options.pdftoppm, range); },
    };
    QList<QByteArray> jpegs;
    int reducedScale = 8;
    if (range.scanned) {
        for (int page = range.first; page < range.first + range.count; ++page) {
            QFile file(options.books.mangaJpeg(page));
            if (file.open(QIODevice::ReadOnly))
                jpegs.append(file.readAll());
        }
        reducedScale = scaleFor(jpegs.value(0), range.bitmap);
        variants.append([&] { return floorPerPageMs(jpegs, 8); });
        variants.append([&] { return floorPerPageMs(jpegs, reducedScale); });
    }

    const auto samples = interleave(options.runs, variants);
    say(u"%1: pages %2-%3 of %4 at %5 x %6 px, ms per page (median of %7 rounds)"_s.arg(title)
                .arg(range.first)
                .arg(range.first + range.count - 1)
                .arg(fileName(range.book), w, h)
                .arg(options.runs));
    say(u"  ours %1 | mutool draw %2 | pdftoppm %3"_s.arg(
            ms(median(samples[0])), ms(median(samples[1])), ms(median(samples[2]))));
    say(u"  ours / mutool draw %1 (target <= 1.10x) | ours / pdftoppm %2 (target < 1x)"_s.arg(
            ratio(median(ratios(samples[0], samples[1]))),
            ratio(median(ratios(samples[0], samples[2])))));
    if (range.scanned) {
        say(u"  JPEG decode (libjpeg-turbo, full size) %1 | at %2/8 scale %3"_s.arg(
                ms(median(samples[3])), QString::number(reducedScale), ms(median(samples[4]))));
        say(u"  ours / JPEG decode %1 (target <= 1.5x) | mutool draw / JPEG decode %2"_s.arg(
                ratio(median(ratios(samples[0], samples[3]))),
                ratio(median(ratios(samples[1], samples[3])))));
    }
}

// --- (d) render threads --------------------------------------------------------------------------

/// Pages per second of a render queue on `threads` threads rendering `count` pages from `first`
/// at the reader's size, from the requests to the last bitmap.
double queuePagesPerSecond(const QString &path, int first, int count, int threads)
{
    PdfRasteriser rasteriser;
    rasteriser.threadPool()->setMaxThreadCount(threads);
    PdfRenderQueue queue(path, &rasteriser);
    if (!waitFor([&] { return queue.state() != PdfRenderQueue::State::Opening; })
        || queue.state() != PdfRenderQueue::State::Open)
        return kNaN;
    queue.requestPageSize(first);
    if (!waitFor([&] { return queue.pageSize(first).has_value(); }))
        return kNaN;
    const QSizeF pageSize = *queue.pageSize(first);

    QObject requester;
    int rendered = 0;
    QObject::connect(&queue, &PdfRenderQueue::pageRendered, &requester,
                     [&](const PdfRenderRequest &, const QImage &image) {
                         rendered += image.isNull() ? 0 : 1;
                     });
    QElapsedTimer timer;
    timer.start();
    for (int page = first; page < first + count; ++page) {
        const auto request =
                queue.makeRequest(page, pageSize, pageSize.height() / pageSize.width(), true);
        if (request)
            queue.request(*request, &requester);
    }
    if (!waitFor([&] { return rendered == count; }))
        return kNaN;
    return count / (elapsedMs(timer) / 1000.0);
}

/// The same pages rendered by `threads` plain threads, each with its own copy of the document and
/// taking the next page from a shared counter: what the engine gives without the queue.
double enginePagesPerSecond(const QString &path, int first, int count, int threads)
{
    std::vector<std::unique_ptr<PdfEngineDocument>> copies;
    copies.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        copies.push_back(PdfEngineDocument::open(path, nullptr));
    const auto size = copies.front() ? copies.front()->pageSize(first - 1) : std::nullopt;
    if (!size)
        return kNaN;
    const QSize bitmap = readerBitmapSize(*size);
    std::atomic<int> next{first};
    std::atomic<int> rendered{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, document = copies[size_t(i)].get()] {
            for (int page = next++; page < first + count; page = next++)
                rendered += document->render(page - 1, bitmap, true).isNull() ? 0 : 1;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    return rendered == count ? count / (elapsedMs(timer) / 1000.0) : kNaN;
}

/// Chunks per second of plain arithmetic (no memory, no locks) on `threads` threads: how much a
/// second thread can give on this machine right now, the ceiling for the render threads.
double arithmeticChunksPerSecond(int count, int threads)
{
    constexpr quint64 kChunkSteps = 20'000'000;
    std::atomic<int> next{0};
    std::atomic<quint64> total{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            for (int chunk = next++; chunk < count; chunk = next++) {
                quint64 x = quint64(chunk) + 1;
                for (quint64 step = 0; step < kChunkSteps; ++step)
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                total += x;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    return total != 0 ? count / (elapsedMs(timer) / 1000.0) : kNaN;
}

// --- (h) render children -------------------------------------------------------------------------

/// What one copy of a document gives: ms from opening to the first page's bitmap, and the mean ms
/// per page of the pages after it. The reader's own request: its bitmap size, its view's format.
struct CopyTimes
{
    double firstPageMs = kNaN;
    double perPageMs = kNaN;
};

CopyTimes timeCopy(const std::function<std::unique_ptr<PdfDocumentCopy>()> &open,
                   const PageRange &range)
{
    CopyTimes times;
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<PdfDocumentCopy> copy = open();
    const auto render = [&](int page) {
        return !copy->renderPage(page - 1, range.bitmap, true, QRect(), QImage::Format_RGB32,
                                 nullptr)
                        .isNull();
    };
    if (!copy || !render(range.first))
        return times;
    times.firstPageMs = elapsedMs(timer);
    double total = 0;
    for (int page = range.first + 1; page < range.first + range.count; ++page) {
        QElapsedTimer one;
        one.start();
        if (!render(page))
            return {};
        total += elapsedMs(one);
    }
    times.perPageMs = total / (range.count - 1);
    return times;
}

void childRange(const Options &options, const PageRange &range, const QString &title)
{
    const int file = ::open(range.book.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        say(u"%1: cannot open %2"_s.arg(title, range.book));
        return;
    }
    const auto children = std::make_shared<PdfRenderChildren>();
    QList<CopyTimes> here, child;
    const auto samples = interleave(
            options.runs,
            {
                    [&] {
                        here.append(timeCopy(
                                [&] { return PdfEngineDocument::open(range.book, nullptr); },
                                range));
                        return here.last().firstPageMs;
                    },
                    [&] {
                        // As the reader does while it shows the home screen: the child started ahead, and
                        // given the time it has there to make ready.
                        children->prepare(1);
                        QThread::msleep(300);
                        child.append(timeCopy(
                                [&] { return PdfChildDocument::open(children, file, nullptr); },
                                range));
                        return child.last().firstPageMs;
                    },
            });
    ::close(file);
    QList<double> herePages, childPages;
    for (const CopyTimes &t : here)
        herePages.append(t.perPageMs);
    for (const CopyTimes &t : child)
        childPages.append(t.perPageMs);
    say(u"%1: pages %2-%3 of %4 at %5 x %6 px in RGB32, ms (median of %7 rounds)"_s.arg(title)
                .arg(range.first)
                .arg(range.first + range.count - 1)
                .arg(fileName(range.book))
                .arg(range.bitmap.width())
                .arg(range.bitmap.height())
                .arg(options.runs));
    say(u"  open -> first page: in this process %1 | in a child started ahead %2 | child / here %3"_s
                .arg(ms(median(samples[0])), ms(median(samples[1])),
                     ratio(median(ratios(samples[1], samples[0])))));
    say(u"  per page after it: in this process %1 | in a child %2 | child / here %3"_s.arg(
            ms(median(herePages)), ms(median(childPages)),
            ratio(median(ratios(childPages, herePages)))));
}

} // namespace

double readerFirstPageMs(QQmlEngine &engine, const QString &path, int *renders,
                         const QString &password)
{
    QQmlComponent component(&engine);
    component.setData(kFirstPageScene, QUrl());
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) {
        for (const QQmlError &error : component.errors())
            say(error.toString());
        return kNaN;
    }
    auto *loader = scene->property("loader").value<PdfDocumentLoader *>();
    QObject *texture = scene->property("texture").value<QObject *>();
    // As the reader does while its home screen (or its password dialog) waits for the user: the
    // render children that will read the book are started ahead, and have the time to make ready
    // that the home screen gives them.
    PdfRasteriser *rasteriser = PdfRasteriser::of(&engine);
    const auto startChildrenAhead = [&] {
        const auto children = rasteriser->renderChildren();
        if (!children)
            return true;
        rasteriser->prepareRenderChildren();
        if (!waitFor([&] { return children->prepared() == PdfRasteriser::kRenderThreads; }))
            return false;
        QThread::msleep(300);
        return true;
    };
    if (!password.isEmpty()) {
        loader->setPath(path);
        if (!waitFor([&] { return loader->status() == PdfDocumentLoader::Locked; }))
            return kNaN;
    }
    if (!startChildrenAhead())
        return kNaN;
    QElapsedTimer timer;
    timer.start();
    if (password.isEmpty())
        loader->setPath(path);
    else
        loader->unlock(password);
    if (!waitFor([&] { return texture->property("ready").toBool(); }))
        return kNaN;
    const double took = elapsedMs(timer);
    if (renders)
        *renders = PdfRenderQueueProbe(loader->renderQueue()).rendersStarted();
    return took;
}

int renderPages(const QString &book, int first, int count)
{
    auto document = PdfEngineDocument::open(book, nullptr);
    const auto size = document ? document->pageSize(first - 1) : std::nullopt;
    if (!size)
        return 1;
    const QSize bitmap = readerBitmapSize(*size);
    say(u"size %1x%2"_s.arg(bitmap.width()).arg(bitmap.height()));
    for (int page = first; page < first + count; ++page) {
        if (document->render(page - 1, bitmap, true).isNull())
            return 1;
    }
    return 0;
}

void benchOpen(const Options &options)
{
    const QStringList books{options.books.manga1000(), options.books.manga300(),
                            options.books.mixed60(), options.books.text400()};
    QList<std::function<double()>> variants;
    for (const QString &book : books) {
        variants.append([book] { return engineOpenMs(book); });
        variants.append([book] { return loaderOpenMs(book); });
    }
    // The first open of a process also starts the rendering library; it is not what is measured.
    engineOpenMs(books.first());
    loaderOpenMs(books.first());
    const auto samples = interleave(options.runs, variants);
    say(u"(a) open -> page count known, ms (median of %1 rounds; target < 5 ms, independent of page count)"_s
                .arg(options.runs));
    for (qsizetype i = 0; i < books.size(); ++i) {
        say(u"  %1  engine %2 | loader (thread and back) %3"_s.arg(fileName(books[i]), -16)
                    .arg(ms(median(samples[2 * i])), ms(median(samples[2 * i + 1]))));
    }
    say(u"  manga-1000 / manga-300 (loader): %1 | loader manga-1000 / 5 ms: %2"_s.arg(
            ratio(median(ratios(samples[1], samples[3]))), ratio(median(samples[1]) / 5.0)));
}

void benchFirstPage(const Options &options)
{
    QQmlEngine engine;
    registerPdfRasteriser(engine);
    const QStringList books{options.books.manga1000(), options.books.text400()};
    QList<int> renders(books.size());
    QList<std::function<double()>> variants;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QString &book = books[i];
        variants.append([&engine, book, &renders, i] {
            return readerFirstPageMs(engine, book, &renders[i]);
        });
        variants.append([book] { return engineFirstPageMs(book); });
    }
    // The same book unlocked and locked by a password, in the same rounds.
    const QString locked = options.books.manga300Locked();
    const QString password = kLockedBookPassword.toString();
    variants.append([&engine, &options] {
        return readerFirstPageMs(engine, options.books.manga300(), nullptr);
    });
    variants.append([&engine, locked, password] {
        return readerFirstPageMs(engine, locked, nullptr, password);
    });
    variants.append([&options] { return engineFirstPageMs(options.books.manga300()); });
    variants.append([locked, password] { return engineFirstPageMs(locked, password); });
    readerFirstPageMs(engine, books.first(), nullptr);
    const auto samples = interleave(options.runs, variants);
    say(u"(b) open -> first page's bitmap ready, ms (median of %1 rounds)"_s.arg(options.runs));
    for (qsizetype i = 0; i < books.size(); ++i) {
        say(u"  %1  reader's elements %2 (renders started: %3) | engine alone, one thread %4 | ratio %5"_s
                    .arg(fileName(books[i]), -16)
                    .arg(ms(median(samples[2 * i])))
                    .arg(renders[i])
                    .arg(ms(median(samples[2 * i + 1])),
                         ratio(median(ratios(samples[2 * i], samples[2 * i + 1])))));
    }
    // What the reader adds to the rendering library's own time, for each: the decryption (the
    // key from the password, and every stream read) is the library's.
    const auto &unlocked = samples[2 * books.size()];
    const auto &withPassword = samples[2 * books.size() + 1];
    const auto &engineUnlocked = samples[2 * books.size() + 2];
    const auto &engineLocked = samples[2 * books.size() + 3];
    say(u"  manga-300 as it is:  reader's elements %1 | engine alone, one thread %2 | ratio %3"_s
                .arg(ms(median(unlocked)), ms(median(engineUnlocked)),
                     ratio(median(ratios(unlocked, engineUnlocked)))));
    say(u"  manga-300 locked (AES-256), from the password given:  reader's elements %1 | engine alone %2 | ratio %3"_s
                .arg(ms(median(withPassword)), ms(median(engineLocked)),
                     ratio(median(ratios(withPassword, engineLocked)))));
    say(u"  locked / as it is: reader's elements %1 | engine alone %2"_s.arg(
            ratio(median(ratios(withPassword, unlocked))),
            ratio(median(ratios(engineLocked, engineUnlocked)))));
}

void benchRender(const Options &options)
{
    // Greyscale scanned pages away from the colour ones, and text pages with and without figures.
    renderRange(options, pageRange(options.books.manga1000(), 201, 12, true), u"(c) scanned"_s);
    renderRange(options, pageRange(options.books.text400(), 101, 12, false), u"(c) text"_s);
}

void benchThreads(const Options &options)
{
    struct Case
    {
        QString title;
        QString book;
        int first;
        int count;
    };
    const QList<Case> cases{{u"scanned"_s, options.books.manga1000(), 301, 24},
                            {u"text"_s, options.books.text400(), 201, 24}};
    say(u"(d) render queue throughput, pages/s (median of %1 rounds; target two threads >= 1.8x one on scanned pages)"_s
                .arg(options.runs));
    // What two threads can give at all while the machine is shared: plain arithmetic.
    const auto ceiling =
            interleave(options.runs, {
                                             [] { return arithmeticChunksPerSecond(24, 1); },
                                             [] { return arithmeticChunksPerSecond(24, 2); },
                                     });
    const double machine = median(ratios(ceiling[1], ceiling[0]));
    say(u"  this machine now, plain arithmetic: two threads / one %1"_s.arg(ratio(machine)));
    for (const Case &c : cases) {
        const auto samples = interleave(
                options.runs,
                {
                        [&] { return queuePagesPerSecond(c.book, c.first, c.count, 1); },
                        [&] { return queuePagesPerSecond(c.book, c.first, c.count, 2); },
                        [&] { return enginePagesPerSecond(c.book, c.first, c.count, 1); },
                        [&] { return enginePagesPerSecond(c.book, c.first, c.count, 2); },
                });
        say(u"  %1 (%2 pages): render queue: one thread %3 | two threads %4 | two / one %5"_s
                    .arg(c.title)
                    .arg(c.count)
                    .arg(ms(median(samples[0])), ms(median(samples[1])),
                         ratio(median(ratios(samples[1], samples[0])))));
        say(u"  %1 (%2 pages): engine on plain threads: one %3 | two %4 | two / one %5"_s
                    .arg(c.title)
                    .arg(c.count)
                    .arg(ms(median(samples[2])), ms(median(samples[3])),
                         ratio(median(ratios(samples[3], samples[2])))));
        say(u"  %1: render queue's two / one against the machine's: %2"_s.arg(
                c.title, ratio(median(ratios(samples[1], samples[0])) / machine)));
    }
}

void benchChildren(const Options &options)
{
    childRange(options, pageRange(options.books.manga1000(), 1, 8, true), u"(h) scanned"_s);
    childRange(options, pageRange(options.books.text400(), 1, 8, false), u"(h) text"_s);
}

} // namespace sorin::bench
