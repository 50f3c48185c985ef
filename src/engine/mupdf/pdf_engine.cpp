// SPDX-License-Identifier: AGPL-3.0-or-later
// PdfEngineDocument with MuPDF: opening, page sizes and the render of a page, step by step.

#include "mupdf/pdf_engine.h"

#include "bitmaps/pdf_bitmap_memory.h"
#include "documents/pdf_document_file.h"
#include "mupdf/mupdf_common.h"
#include "mupdf/mupdf_context.h"
#include "mupdf/mupdf_descriptor_stream.h"
#include "mupdf/mupdf_page_count.h"
#include "mupdf/mupdf_page_drawing.h"
#include "mupdf/mupdf_picture_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <new>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

using namespace MuPdfPageDrawing;

const QString kFileChanged = u"The file has changed since it was opened"_s;

void setError(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
}

} // namespace

struct PdfEngineDocument::Handles
{
    fz_context *ctx = nullptr;
    pdf_document *doc = nullptr;
    int fd = -1; ///< read by `doc`; closed after it
    /// The file's length and last change when it was opened: the bytes the document is read from.
    off_t size = 0;
    timespec modified = {};

    /// Whether the open file has been written since it was opened (cut short, emptied or written
    /// over in place): what is read from it now is no longer the document that was opened.
    bool fileChanged() const
    {
        struct stat now = {};
        return ::fstat(fd, &now) != 0 || now.st_size != size
               || now.st_mtim.tv_sec != modified.tv_sec || now.st_mtim.tv_nsec != modified.tv_nsec;
    }
};

PdfEngineDocument::PdfEngineDocument(Handles *handles, int pageCount)
    : m_handles(handles), m_pageCount(pageCount)
{ }

PdfEngineDocument::~PdfEngineDocument()
{
    pdf_drop_document(m_handles->ctx, m_handles->doc);
    fz_drop_context(m_handles->ctx);
    ::close(m_handles->fd);
    delete m_handles;
}

std::unique_ptr<PdfEngineDocument> PdfEngineDocument::open(const QString &path,
                                                           QString *errorString)
{
    PdfDocumentFile file = PdfDocumentFile::open(path, errorString);
    if (!file.isValid())
        return nullptr;
    return openFile(file.release(), errorString);
}

std::unique_ptr<PdfEngineDocument>
PdfEngineDocument::openFile(int fd, QString *errorString, const QByteArray &password, bool *locked)
{
    if (locked)
        *locked = false;
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        setError(errorString, u"Not a file"_s);
        return nullptr;
    }
    fz_context *base = MuPdfContext::base();
    fz_context *ctx = base ? fz_clone_context(base) : nullptr;
    if (!ctx) {
        ::close(fd);
        setError(errorString, u"The PDF library could not start"_s);
        return nullptr;
    }

    fz_stream *volatile stream = nullptr;
    pdf_document *volatile doc = nullptr;
    volatile int pageCount = -1;
    volatile int stillLocked = 0;
    MuPdfMessage message = {};
    fz_try(ctx)
    {
        // The document keeps its own reference to the stream; the file outlives both.
        stream = MuPdfDescriptorStream::open(ctx, fd);
        doc = pdf_open_document_with_stream(ctx, stream);
        // Nothing in a document ever runs: form scripts stay off.
        pdf_disable_js(ctx, doc);
        // The library has tried the empty password already; a book locked by another is
        // unlocked by the password given, when there is one.
        stillLocked = pdf_needs_password(ctx, doc);
        if (stillLocked && !password.isEmpty())
            stillLocked = !pdf_authenticate_password(ctx, doc, password.constData());
        if (!stillLocked)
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
    else if (stillLocked)
        failure = password.isEmpty() ? u"The document is protected by a password"_s
                                     : u"The password does not unlock the document"_s;
    else if (pageCount < 0)
        failure = u"The document's page tree is damaged: %1"_s.arg(QString::fromUtf8(message));

    if (failure.isEmpty()) {
        pageCount = MuPdfPageCount::reachable(ctx, doc, pageCount);
        auto *handles = new Handles{ctx, doc, fd, info.st_size, info.st_mtim};
        return std::unique_ptr<PdfEngineDocument>(new PdfEngineDocument(handles, pageCount));
    }
    setError(errorString, failure);
    if (locked)
        *locked = doc && stillLocked;
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    ::close(fd);
    return nullptr;
}

std::optional<QSizeF> PdfEngineDocument::pageSize(int pageIndex, QString *errorString)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) {
        setError(errorString, u"No page %1"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    m_outOfMemory = false;
    const size_t refusedBefore = MuPdfContext::allocationsRefused();
    fz_context *ctx = m_handles->ctx;
    fz_page *volatile page = nullptr;
    volatile double width = 0;
    volatile double height = 0;
    volatile int loaded = 0;
    MuPdfMessage message = {};
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_handles->doc->super, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        width = double(bounds.x1) - double(bounds.x0);
        height = double(bounds.y1) - double(bounds.y0);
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
    if (m_handles->fileChanged()) {
        setError(errorString, kFileChanged);
        return std::nullopt;
    }
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        setError(errorString, u"Page %1 has no usable size"_s.arg(pageIndex + 1));
        return std::nullopt;
    }
    return QSizeF(width, height);
}

bool PdfEngineDocument::needsPageTree() const
{
    return !m_pageTreeRead && m_pageCount > 1 && m_pageCount <= m_pageTreeReadLimit;
}

void PdfEngineDocument::readPageTree()
{
    if (!needsPageTree())
        return;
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
    const size_t paddedBefore = MuPdfContext::picturesPadded();
    const size_t undecodedBefore = MuPdfContext::picturesUndecoded();
    const size_t decodersOutOfMemoryBefore = MuPdfContext::decodersOutOfMemory();
    // MuPDF reports a warning repeated word for word only once, until its warnings are flushed:
    // flushed here, each render's pictures are counted by the warnings of that render.
    fz_flush_warnings(m_handles->ctx);
    bool outOfMemory = false;
    QImage image = draw(pageIndex, pixelSize, region, antialias, cookie, errorString, &outOfMemory);
    // A page read from a file changed meanwhile may draw as an empty page, or as another book's:
    // it is not this document's page.
    if (!image.isNull() && m_handles->fileChanged()) {
        image = QImage();
        setError(errorString, kFileChanged);
    }
    const bool refused = MuPdfContext::allocationsRefused() != refusedBefore;
    // A picture its decoder had no memory for is drawn as if its data had ended: zero samples,
    // which an image mask paints solid over the page. That is not the page: the render fails as
    // out of memory (a damaged file's picture, cut short with memory to spare, still draws).
    if (!image.isNull() && refused && MuPdfContext::picturesPadded() != paddedBefore) {
        image = QImage();
        outOfMemory = true;
        setError(errorString, u"A picture could not be decoded for want of memory"_s);
    }
    // A JPEG 2000 picture that could not be decoded fails the page, as MuPDF before 1.25 failed
    // it; MuPDF 1.25 leaves the picture out and draws the rest, which is not the page either.
    if (!image.isNull() && MuPdfContext::picturesUndecoded() != undecodedBefore) {
        image = QImage();
        setError(errorString, u"A picture could not be decoded"_s);
    }
    // A page whose picture's decoder ran out of memory failed for want of memory, whatever the
    // rendering library made of it.
    if (image.isNull() && !(cookie && cookie->isAborted())
        && MuPdfContext::decodersOutOfMemory() != decodersOutOfMemoryBefore) {
        outOfMemory = true;
        setError(errorString, u"A picture could not be decoded for want of memory"_s);
    }
    m_outOfMemory = image.isNull() && !(cookie && cookie->isAborted()) && (outOfMemory || refused);
    return image;
}

QImage PdfEngineDocument::renderPage(int pageIndex, QSize pixelSize, bool antialias, QRect region,
                                     QImage::Format format, PdfRenderCookie *cookie)
{
    return PdfBitmapMemory::converted(
            render(pageIndex, pixelSize, antialias, cookie, nullptr, region), format);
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
    if (part && (region.isEmpty() || !QRect(QPoint(), pixelSize).contains(region))) {
        setError(errorString, u"The part asked for lies outside the page"_s);
        return {};
    }
    const QSize bitmapSize = part ? region.size() : pixelSize;

    fz_context *ctx = m_handles->ctx;
    fz_cookie *fzCookie = cookie ? &cookie->muPdf().cookie : nullptr;
    const MuPdfContext::CancellableAllocations allocations(fzCookie ? &fzCookie->abort : nullptr,
                                                           m_handles->doc);
    MuPdfMessage message = {};
    fz_matrix ctm = fz_identity;
    const LoadedPage page =
            loadStretchedPage(ctx, m_handles->doc, pageIndex, pixelSize, &ctm, message);
    if (!page) {
        setError(errorString, QString::fromUtf8(message));
        return {};
    }

    // A part of the page is drawn by the general path, the page moved so that the part's corner
    // lies at the bitmap's origin.
    if (part) {
        ctm = fz_concat(ctm, fz_translate(float(-region.x()), float(-region.y())));
    } else {
        QImage scan =
                drawScannedPage(ctx, page.get(), ctm, pixelSize, cookie, fzCookie, outOfMemory);
        if (*outOfMemory) {
            setError(errorString, u"Out of memory for the page's picture"_s);
            return {};
        }
        if (!scan.isNull())
            return scan;
    }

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
