// The one translation unit that talks to MuPDF.
//
// MuPDF reports errors with setjmp/longjmp (fz_try/fz_catch), so inside an fz_try block there is no
// object with a destructor: Qt values are made before the block or after it, and the block only
// moves plain pointers, numbers and a fixed-size message buffer. Variables that the block changes
// and the code after it reads are marked with fz_var.

#include "pdf_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

Q_LOGGING_CATEGORY(lcEngine, "sorin.pdf.engine", QtWarningMsg)

// MuPDF keeps decoded images, fonts and parsed objects in one store shared by every context.
// Its default of 256 MB triples the peak memory on scanned books without making them faster;
// 32 MB holds the working set of the pages being rendered.
constexpr size_t kStoreLimit = 32u << 20;

// Memory MuPDF may hold at once, all documents and threads together. A page that needs more fails
// to render instead of taking the machine's memory: decompression bombs (a few kilobytes of image
// data that decode to gigabytes) exist, while a real scanned page needs tens of megabytes.
constexpr size_t kMemoryLimit = size_t(1) << 30;

// Every block MuPDF allocates carries its size in front of it, so that freeing it can be counted;
// the header keeps the block's alignment.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

// The antialiasing level MuPDF uses by default (8 bits: 256 levels of coverage).
constexpr int kAntialiasBits = 8;

constexpr size_t kMessageSize = 256;

std::array<std::mutex, FZ_LOCK_MAX> g_locks;

void lockMutex(void *, int lock)
{
    g_locks[size_t(lock)].lock();
}

void unlockMutex(void *, int lock)
{
    g_locks[size_t(lock)].unlock();
}

std::atomic<size_t> g_allocated{0};

bool reserve(size_t size)
{
    if (g_allocated.fetch_add(size, std::memory_order_relaxed) + size <= kMemoryLimit)
        return true;
    g_allocated.fetch_sub(size, std::memory_order_relaxed);
    return false;
}

void unreserve(size_t size)
{
    g_allocated.fetch_sub(size, std::memory_order_relaxed);
}

size_t &blockSize(void *block)
{
    return *static_cast<size_t *>(block);
}

void *limitedMalloc(void *, size_t size)
{
    if (size > kMemoryLimit || !reserve(size))
        return nullptr;
    void *block = std::malloc(size + kBlockHeader);
    if (!block) {
        unreserve(size);
        return nullptr;
    }
    blockSize(block) = size;
    return static_cast<char *>(block) + kBlockHeader;
}

void limitedFree(void *, void *pointer)
{
    if (!pointer)
        return;
    void *block = static_cast<char *>(pointer) - kBlockHeader;
    unreserve(blockSize(block));
    std::free(block);
}

void *limitedRealloc(void *, void *pointer, size_t size)
{
    if (!pointer)
        return limitedMalloc(nullptr, size);
    if (size > kMemoryLimit)
        return nullptr;
    void *block = static_cast<char *>(pointer) - kBlockHeader;
    const size_t old = blockSize(block);
    if (size > old && !reserve(size - old))
        return nullptr;
    void *moved = std::realloc(block, size + kBlockHeader);
    if (!moved) {
        if (size > old)
            unreserve(size - old);
        return nullptr;
    }
    if (size < old)
        unreserve(old - size);
    blockSize(moved) = size;
    return static_cast<char *>(moved) + kBlockHeader;
}

void logWarning(void *, const char *message)
{
    qCDebug(lcEngine, "%s", message);
}

// The context every document's own context is cloned from. It is made once and kept for the
// life of the process; the clones share its store, glyph cache and locks.
fz_context *baseContext()
{
    static fz_context *base = [] {
        static const fz_alloc_context allocator{nullptr, limitedMalloc, limitedRealloc,
                                                limitedFree};
        static const fz_locks_context locks{nullptr, lockMutex, unlockMutex};
        fz_context *ctx = fz_new_context(&allocator, &locks, kStoreLimit);
        if (ctx) {
            fz_set_warning_callback(ctx, logWarning, nullptr);
            fz_set_error_callback(ctx, logWarning, nullptr);
        }
        return ctx;
    }();
    return base;
}

void copyMessage(char (&buffer)[kMessageSize], const char *message)
{
    std::strncpy(buffer, message ? message : "", kMessageSize - 1);
    buffer[kMessageSize - 1] = '\0';
}

void setError(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
}

// Whether page `index` can be found in the page tree (without loading it).
bool pageExists(fz_context *ctx, pdf_document *doc, int index)
{
    int found = 0;
    fz_var(found);
    fz_try(ctx)
    {
        found = pdf_lookup_page_obj(ctx, doc, index) != nullptr;
    }
    fz_catch(ctx)
    {
        found = 0;
    }
    return found != 0;
}

// The number of pages the document really has, given the count it claims. A damaged or hostile
// page tree can claim far more pages than it holds (one claims 1,410,065,407). When the last
// claimed page cannot be found, the count becomes the length of the run of pages that can, found
// by bisection: a few dozen tree lookups whatever the claim, and nothing sized by it.
int reachablePageCount(fz_context *ctx, pdf_document *doc, int claimed)
{
    if (claimed <= 0 || pageExists(ctx, doc, claimed - 1))
        return claimed;
    int good = 0; // pages [0, good) were found
    int bad = claimed - 1; // page `bad` was not
    while (bad - good > 0) {
        const int mid = good + (bad - good) / 2;
        if (pageExists(ctx, doc, mid))
            good = mid + 1;
        else
            bad = mid;
    }
    return good;
}

} // namespace

struct PdfRenderCookie::Impl
{
    fz_cookie cookie{};
};

PdfRenderCookie::PdfRenderCookie() : d(std::make_unique<Impl>()) { }

PdfRenderCookie::~PdfRenderCookie() = default;

void PdfRenderCookie::abort()
{
    // MuPDF polls the flag from the rendering thread without locks; an atomic store keeps the
    // write itself well defined.
    std::atomic_ref<int>(d->cookie.abort).store(1, std::memory_order_relaxed);
}

bool PdfRenderCookie::isAborted() const
{
    return std::atomic_ref<int>(d->cookie.abort).load(std::memory_order_relaxed) != 0;
}

struct PdfEngineDocument::Handles
{
    fz_context *ctx = nullptr;
    pdf_document *doc = nullptr;
};

PdfEngineDocument::PdfEngineDocument(Handles *handles, int pageCount)
    : m_handles(handles), m_pageCount(pageCount)
{
}

PdfEngineDocument::~PdfEngineDocument()
{
    pdf_drop_document(m_handles->ctx, m_handles->doc);
    fz_drop_context(m_handles->ctx);
    delete m_handles;
}

std::unique_ptr<PdfEngineDocument> PdfEngineDocument::open(const QString &path,
                                                           QString *errorString)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        setError(errorString, u"The file does not exist: %1"_s.arg(path));
        return nullptr;
    }
    if (!info.isFile()) {
        setError(errorString, u"Not a file: %1"_s.arg(path));
        return nullptr;
    }
    if (!info.isReadable()) {
        setError(errorString, u"The file cannot be read: %1"_s.arg(path));
        return nullptr;
    }
    if (info.size() == 0) {
        setError(errorString, u"The file is empty: %1"_s.arg(path));
        return nullptr;
    }

    fz_context *base = baseContext();
    fz_context *ctx = base ? fz_clone_context(base) : nullptr;
    if (!ctx) {
        setError(errorString, u"The PDF library could not start"_s);
        return nullptr;
    }

    const QByteArray fileName = QFile::encodeName(path);
    pdf_document *doc = nullptr;
    int pageCount = -1;
    int locked = 0;
    char message[kMessageSize] = {};
    fz_var(doc);
    fz_var(pageCount);
    fz_var(locked);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, fileName.constData());
        // Nothing in a document ever runs: form scripts stay off.
        pdf_disable_js(ctx, doc);
        locked = pdf_needs_password(ctx, doc);
        if (!locked)
            pageCount = pdf_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        copyMessage(message, fz_caught_message(ctx));
    }

    QString failure;
    if (!doc)
        failure = u"The file is not a PDF document or is damaged beyond repair: %1"_s.arg(
                QString::fromUtf8(message));
    else if (locked)
        failure = u"The document is protected by a password"_s;
    else if (pageCount < 0)
        failure = u"The document's page tree is damaged: %1"_s.arg(QString::fromUtf8(message));

    if (failure.isEmpty()) {
        pageCount = reachablePageCount(ctx, doc, pageCount);
        auto *handles = new Handles{ctx, doc};
        return std::unique_ptr<PdfEngineDocument>(new PdfEngineDocument(handles, pageCount));
    }
    setError(errorString, failure);
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return nullptr;
}

std::optional<QSizeF> PdfEngineDocument::pageSize(int pageIndex, QString *errorString)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        setError(errorString, u"No page %1"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    fz_context *ctx = m_handles->ctx;
    fz_page *page = nullptr;
    fz_rect bounds = fz_empty_rect;
    int loaded = 0;
    char message[kMessageSize] = {};
    fz_var(page);
    fz_var(loaded);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_handles->doc->super, pageIndex);
        bounds = fz_bound_page(ctx, page);
        loaded = 1;
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        copyMessage(message, fz_caught_message(ctx));
    }
    if (!loaded) {
        setError(errorString, QString::fromUtf8(message));
        return std::nullopt;
    }
    const double width = double(bounds.x1) - double(bounds.x0);
    const double height = double(bounds.y1) - double(bounds.y0);
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        setError(errorString, u"Page %1 has no usable size"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    return QSizeF(width, height);
}

QImage PdfEngineDocument::render(int pageIndex, QSize pixelSize, bool antialias,
                                 PdfRenderCookie *cookie, QString *errorString)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        setError(errorString, u"No page %1"_s.arg(pageIndex + 1));
        return {};
    }
    if (pixelSize.isEmpty()) {
        setError(errorString, u"Empty bitmap size"_s);
        return {};
    }
    // MuPDF draws straight into the image's memory: RGBA with premultiplied alpha is the layout of
    // an RGB pixmap with alpha, and it is also what the scene graph uploads without converting.
    QImage image(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        setError(errorString, u"Out of memory for a %1 x %2 bitmap"_s.arg(pixelSize.width())
                                      .arg(pixelSize.height()));
        return {};
    }

    fz_context *ctx = m_handles->ctx;
    fz_cookie *fzCookie = cookie ? &cookie->d->cookie : nullptr;
    unsigned char *samples = image.bits();
    const int stride = int(image.bytesPerLine());
    fz_page *page = nullptr;
    fz_pixmap *pixmap = nullptr;
    fz_device *device = nullptr;
    int done = 0;
    char message[kMessageSize] = {};
    fz_var(page);
    fz_var(pixmap);
    fz_var(device);
    fz_var(done);

    fz_set_aa_level(ctx, antialias ? kAntialiasBits : 0);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_handles->doc->super, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float width = bounds.x1 - bounds.x0;
        const float height = bounds.y1 - bounds.y0;
        if (!(width > 0 && height > 0))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page has no usable size");
        // Stretch the page's box onto the whole bitmap, its top-left corner at the origin.
        const fz_matrix ctm = fz_pre_translate(
                fz_scale(float(pixelSize.width()) / width, float(pixelSize.height()) / height),
                -bounds.x0, -bounds.y0);
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), pixelSize.width(),
                                         pixelSize.height(), nullptr, 1, stride, samples);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, ctm, fzCookie);
        fz_close_device(ctx, device);
        done = 1;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        copyMessage(message, fz_caught_message(ctx));
    }

    if (cookie && cookie->isAborted()) {
        setError(errorString, u"Rendering was cancelled"_s);
        return {};
    }
    if (!done) {
        setError(errorString, QString::fromUtf8(message));
        return {};
    }
    return image;
}

} // namespace sorin
