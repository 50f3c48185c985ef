// SPDX-License-Identifier: AGPL-3.0-or-later
// PdfEngineDocument with MuPDF: opening, page sizes and the render of a page, step by step.

#include "pdf/pdf_engine.h"

#include "pdf/mupdf_common.h"
#include "pdf/mupdf_context.h"
#include "pdf/mupdf_page_count.h"
#include "pdf/mupdf_picture_check.h"
#include "pdf/mupdf_scanned_page.h"
#include "pdf/pdf_bitmap_memory.h"
#include "platform/file_name_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// The antialiasing level MuPDF uses by default (8 bits: 256 levels of coverage).
constexpr int kAntialiasBits = 8;

// Opens PDFs from a descriptor, reads page sizes and draws pages, each document working in its own
// context cloned from a shared base. MuPDF errors end in a catch block close to the call that
// raised them and come out as a null result, usually with a message. The handles built when a
// document opens serve its later look-ups and renders until the destructor frees them. A render
// wraps the drawing itself and compares allocation counters from before and after, to tell want of
// memory from other failures. That verdict is kept in one member, so read it before the next size
// or render call.
void setError(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
}

/// Drops a page MuPDF loaded; a page is held by it only outside fz_try blocks.
struct PageDrop
{
    fz_context *ctx;
    void operator()(fz_page *page) const { fz_drop_page(ctx, page); }
};
using LoadedPage = std::unique_ptr<fz_page, PageDrop>;

/// The page at `pageIndex`, with `ctm` set to stretch its box onto a bitmap of `pixelSize`, its
/// top-left corner at the origin; null, with `why`, when it cannot be loaded or has no usable size.
LoadedPage loadStretchedPage(fz_context *ctx, pdf_document *doc, int pageIndex, QSize pixelSize,
                             fz_matrix *ctm, MuPdfMessage &why)
{
    fz_page *page = nullptr;
    int loaded = 0;
    fz_var(page);
    fz_var(loaded);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &doc->super, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float width = bounds.x1 - bounds.x0;
        const float height = bounds.y1 - bounds.y0;
        if (!(width > 0 && height > 0))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page has no usable size");
        *ctm = fz_pre_translate(
                fz_scale(float(pixelSize.width()) / width, float(pixelSize.height()) / height),
                -bounds.x0, -bounds.y0);
        loaded = 1;
    }
    fz_catch(ctx)
    {
        copyMuPdfMessage(why, fz_caught_message(ctx));
    }
    if (!loaded) {
        fz_drop_page(ctx, page);
        page = nullptr;
    }
    return LoadedPage(page, PageDrop{ctx});
}

/// The page drawn straight from its picture when it is a scanned page; a null image when it is
/// not, or when that path leaves it to MuPDF's general one. Sets `outOfMemory` when the picture's
/// buffers cannot be had.
QImage drawScannedPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize pixelSize,
                       PdfRenderCookie *cookie, fz_cookie *fzCookie, bool *outOfMemory)
{
    fz_matrix placement = fz_identity;
    fz_image *picture =
            MuPdfScannedPage::pagePicture(ctx, page, ctm, pixelSize, &placement, fzCookie);
    if (!picture)
        return {};
    QImage scan;
    try {
        scan = MuPdfScannedPage::scanBitmap(ctx, picture, placement, pixelSize, cookie);
    } catch (const std::bad_alloc &) {
        // The decoder's and scaler's buffers grow with the picture; a render thread must not
        // end the program when they cannot be had.
        *outOfMemory = true;
    }
    fz_drop_image(ctx, picture);
    return scan;
}

/// A bitmap for MuPDF to draw into, or a null image when its memory cannot be had. RGBA with
/// premultiplied alpha is the layout of an RGB pixmap with alpha, and it is also what the scene
/// graph uploads without converting.
QImage allocateBitmap(QSize pixelSize)
{
    try {
        return PdfBitmapMemory::allocate(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

/// Draws the page with `ctm` onto `image` cleared to white, MuPDF writing straight into the
/// image's memory. False, with `why`, when MuPDF fails or the render is cancelled.
bool runPage(fz_context *ctx, fz_page *page, fz_matrix ctm, QImage &image, bool antialias,
             PdfRenderCookie *cookie, fz_cookie *fzCookie, MuPdfMessage &why)
{
    unsigned char *samples = image.bits();
    const int stride = int(image.bytesPerLine());
    const int width = image.width();
    const int height = image.height();
    fz_pixmap *pixmap = nullptr;
    fz_device *device = nullptr;
    int done = 0;
    fz_var(pixmap);
    fz_var(device);
    fz_var(done);

    fz_set_aa_level(ctx, antialias ? kAntialiasBits : 0);
    fz_try(ctx)
    {
        if (cookie && cookie->isAborted())
            fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 1,
                                         stride, samples);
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
    }
    fz_catch(ctx)
    {
        copyMuPdfMessage(why, fz_caught_message(ctx));
    }
    return done != 0;
}

} // namespace

// Keeps MuPDF's type out of the header. The drawing code, a friend, hands the address of this
// struct's cookie to the library, so the cookie object must outlive the render.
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
    // Relaxed order is enough because the flag publishes no other data; a reader only has to see
    // it turn non-zero eventually.
    return std::atomic_ref<int>(d->cookie.abort).load(std::memory_order_relaxed) != 0;
}

struct PdfEngineDocument::Handles
{
    fz_context *ctx = nullptr;
    pdf_document *doc = nullptr;
    FILE *file = nullptr; ///< read by `doc`; closed after it
};

PdfEngineDocument::PdfEngineDocument(Handles *handles, int pageCount)
    : m_handles(handles), m_pageCount(pageCount)
{
}

PdfEngineDocument::~PdfEngineDocument()
{
    pdf_drop_document(m_handles->ctx, m_handles->doc);
    fz_drop_context(m_handles->ctx);
    std::fclose(m_handles->file);
    delete m_handles;
}

std::unique_ptr<PdfEngineDocument> PdfEngineDocument::open(const QString &path,
                                                           QString *errorString)
{
    // The file is opened here rather than by MuPDF (which uses fopen without close-on-exec), so
    // that no program the reader starts, such as the file dialog, inherits it; and by the bytes
    // of its name, which need not be UTF-8. Non-blocking, so that a named pipe cannot hold the
    // thread; a regular file reads as ever.
    const QByteArray fileName = FileNameBytes::encode(path);
    const int fd = path.isEmpty()
            ? -1
            : ::open(fileName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        setError(errorString, error == ENOENT || error == ENOTDIR
                         ? u"The file does not exist: %1"_s.arg(path)
                         : u"The file cannot be read: %1"_s.arg(path));
        return nullptr;
    }
    struct stat info = {};
    QString unusable;
    if (::fstat(fd, &info) != 0)
        unusable = u"The file cannot be read: %1"_s.arg(path);
    else if (!S_ISREG(info.st_mode))
        unusable = u"Not a file: %1"_s.arg(path);
    else if (info.st_size == 0)
        unusable = u"The file is empty: %1"_s.arg(path);
    FILE *file = unusable.isEmpty() ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        ::close(fd);
        setError(errorString, unusable.isEmpty() ? u"The file cannot be read: %1"_s.arg(path) : unusable);
        return nullptr;
    }

    fz_context *base = MuPdfContext::base();
    fz_context *ctx = base ? fz_clone_context(base) : nullptr;
    if (!ctx) {
        std::fclose(file);
        setError(errorString, u"The PDF library could not start"_s);
        return nullptr;
    }

    fz_stream *stream = nullptr;
    pdf_document *doc = nullptr;
    int pageCount = -1;
    int locked = 0;
    MuPdfMessage message = {};
    fz_var(stream);
    fz_var(doc);
    fz_var(pageCount);
    fz_var(locked);
    fz_try(ctx)
    {
        // The document keeps its own reference to the stream; the file outlives both.
        stream = fz_open_file_ptr_no_close(ctx, file);
        doc = pdf_open_document_with_stream(ctx, stream);
        // Nothing in a document ever runs: form scripts stay off.
        pdf_disable_js(ctx, doc);
        locked = pdf_needs_password(ctx, doc);
        if (!locked)
            pageCount = pdf_count_pages(ctx, doc);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        copyMuPdfMessage(message, fz_caught_message(ctx));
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
        pageCount = MuPdfPageCount::reachable(ctx, doc, pageCount);
        auto *handles = new Handles{ctx, doc, file};
        return std::unique_ptr<PdfEngineDocument>(new PdfEngineDocument(handles, pageCount));
    }
    setError(errorString, failure);
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    std::fclose(file);
    return nullptr;
}

std::optional<QSizeF> PdfEngineDocument::pageSize(int pageIndex, QString *errorString)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        setError(errorString, u"No page %1"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    m_outOfMemory = false;
    // Only a change in the counter matters, so it is never reset here.
    const size_t refusedBefore = MuPdfContext::allocationsRefused();
    fz_context *ctx = m_handles->ctx;
    fz_page *page = nullptr;
    fz_rect bounds = fz_empty_rect;
    int loaded = 0;
    MuPdfMessage message = {};
    fz_var(page);
    // Success has its own flag because a page can load and then fail in fz_bound_page, leaving a
    // non-null pointer behind.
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
        copyMuPdfMessage(message, fz_caught_message(ctx));
    }
    if (!loaded) {
        m_outOfMemory = MuPdfContext::allocationsRefused() != refusedBefore;
        setError(errorString, QString::fromUtf8(message));
        return std::nullopt;
    }
    const double width = double(bounds.x1) - double(bounds.x0);
    const double height = double(bounds.y1) - double(bounds.y0);
    // Written as a negated "all good" test so that NaN, which fails every comparison, is rejected
    // along with zero, negative and infinite sides. Bounds from x 0 to 595 and y 0 to 842 give 595
    // x 842 points.
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        setError(errorString, u"Page %1 has no usable size"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    return QSizeF(width, height);
}

bool PdfEngineDocument::needsPageTree() const
{
    return !m_pageTreeRead && m_pageCount > 1 && m_pageCount <= kPageTreeReadLimit;
}

void PdfEngineDocument::readPageTree()
{
    if (!needsPageTree())
        return;
    // Set before the attempt, so a damaged tree is tried once and not again on each idle call.
    m_pageTreeRead = true;
    fz_context *ctx = m_handles->ctx;
    // Looking up the last page resolves every branch and page before it; the library keeps them.
    fz_try(ctx)
    {
        pdf_lookup_page_obj(ctx, m_handles->doc, m_pageCount - 1);
    }
    fz_catch(ctx)
    {
        // A page the tree cannot reach fails when it is asked for, with its own message.
    }
}

QImage PdfEngineDocument::render(int pageIndex, QSize pixelSize, bool antialias,
                                 PdfRenderCookie *cookie, QString *errorString, QRect region)
{
    const size_t refusedBefore = MuPdfContext::allocationsRefused();
    bool outOfMemory = false;
    QImage image = draw(pageIndex, pixelSize, region, antialias, cookie, errorString, &outOfMemory);
    m_outOfMemory = image.isNull() && !(cookie && cookie->isAborted())
            && (outOfMemory || MuPdfContext::allocationsRefused() != refusedBefore);
    return image;
}

QImage PdfEngineDocument::draw(int pageIndex, QSize pixelSize, QRect region, bool antialias,
                               PdfRenderCookie *cookie, QString *errorString, bool *outOfMemory)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        setError(errorString, u"No page %1"_s.arg(pageIndex + 1));
        return {};
    }
    if (pixelSize.isEmpty()) {
        setError(errorString, u"Empty bitmap size"_s);
        return {};
    }
    const bool part = !region.isNull();
    // A null region means the whole page, but an empty one that is not null is an error. For a 100
    // x 200 page, a 50 x 100 region at (50, 100) just fits; at (51, 100) it is refused.
    if (part && (region.isEmpty() || !QRect(QPoint(), pixelSize).contains(region))) {
        setError(errorString, u"The part asked for lies outside the page"_s);
        return {};
    }
    const QSize bitmapSize = part ? region.size() : pixelSize;

    fz_context *ctx = m_handles->ctx;
    fz_cookie *fzCookie = cookie ? &cookie->d->cookie : nullptr;
    // A named local, so it stays in force until draw returns; being declared before the page, it
    // is also destroyed after it.
    const MuPdfContext::CancellableAllocations allocations(fzCookie ? &fzCookie->abort : nullptr,
                                                           m_handles->doc);
    MuPdfMessage message = {};
    fz_matrix ctm = fz_identity;
    // The matrix stretches the page to the full pixelSize even when only a region is wanted, so
    // parts drawn separately share one scale.
    const LoadedPage page =
            loadStretchedPage(ctx, m_handles->doc, pageIndex, pixelSize, &ctm, message);
    if (!page) {
        setError(errorString, QString::fromUtf8(message));
        return {};
    }

    // A part of the page is drawn by the general path, the page moved so that the part's corner
    // lies at the bitmap's origin.
    if (part) {
        // fz_concat applies its first matrix first, so the shift is in bitmap pixels: with a
        // region at (200, 300), what would land on that pixel lands on (0, 0).
        ctm = fz_concat(ctm, fz_translate(float(-region.x()), float(-region.y())));
    } else {
        const QImage scan =
                drawScannedPage(ctx, page.get(), ctm, pixelSize, cookie, fzCookie, outOfMemory);
        if (*outOfMemory) {
            setError(errorString, u"Out of memory for the page's picture"_s);
            return {};
        }
        // A null scan with outOfMemory still false is no failure: the page goes on to the general
        // path below.
        if (!scan.isNull())
            return scan;
    }

    // Done before the bitmap is allocated, so a page refused here costs none. The message doubles
    // as the result: empty means the page may be drawn.
    MuPdfPictureCheck::lookAtPagePictures(ctx, page.get(), message);
    if (message[0]) {
        setError(errorString, u"Page %1 cannot be drawn: %2"_s.arg(pageIndex + 1)
                                      .arg(QString::fromUtf8(message)));
        return {};
    }

    QImage image = allocateBitmap(bitmapSize);
    if (image.isNull()) {
        *outOfMemory = true;
        setError(errorString, u"Out of memory for a %1 x %2 bitmap"_s.arg(bitmapSize.width())
                                      .arg(bitmapSize.height()));
        return {};
    }
    const bool done = runPage(ctx, page.get(), ctm, image, antialias, cookie, fzCookie, message);
    // Tested before the result of the run, because MuPDF stops quietly when its cookie is aborted
    // and the bitmap may then hold only part of the page.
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
