// SPDX-License-Identifier: AGPL-3.0-or-later
// The one translation unit that talks to MuPDF.
//
// MuPDF reports errors with setjmp/longjmp (fz_try/fz_catch), so inside an fz_try block there is no
// object with a destructor: Qt values are made before the block or after it, and the block only
// moves plain pointers, numbers and a fixed-size message buffer. Variables that the block changes
// and the code after it reads are marked with fz_var.

#include "pdf/pdf_engine.h"

#include "pdf/pdf_bitmap_memory.h"
#include "pdf/pdf_bitmap_scaling.h"
#include "pdf/pdf_jpeg_scan.h"

#include "platform/file_name_bytes.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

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
// 16 MB holds the working set of the pages being rendered (JPEG scans are decoded outside it, and
// what it would keep of them, their compressed data, is read again faster than it is decoded).
constexpr size_t kStoreLimit = 16u << 20;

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

// MuPDF decodes JPEGs with the system's libjpeg, which allocates outside the cap above and takes
// its memory limit from JPEGMEM (in kilobytes) each time it makes a decoder: a progressive JPEG
// whose coefficients need more then fails to decode. Set before main(), while the process has one
// thread, so that no thread reads the environment as it changes.
[[maybe_unused]] const bool g_jpegMemoryLimited = [] {
    return setenv("JPEGMEM", std::to_string(kPdfJpegMemoryLimit / 1000).c_str(), 1) == 0;
}();

std::array<std::mutex, FZ_LOCK_MAX> g_locks;

// How many of MuPDF's locks this thread holds, leaving out the allocator's own (held around every
// allocation). MuPDF answers a failed allocation by emptying its store, which takes other locks:
// an allocation made while one is held must not be failed on purpose.
thread_local int t_libraryLocksHeld = 0;

void lockMutex(void *, int lock)
{
    g_locks[size_t(lock)].lock();
    if (lock != FZ_LOCK_ALLOC)
        ++t_libraryLocksHeld;
}

void unlockMutex(void *, int lock)
{
    if (lock != FZ_LOCK_ALLOC)
        --t_libraryLocksHeld;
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

// The abort flag of the render running on this thread, if any, and its document. Some decoders
// (JBIG2 symbol dictionaries, for one) run for minutes without looking at the render's cookie, but
// they allocate as they go: once the render is cancelled, allocations on its thread fail, so they
// stop at their next one and the render ends with an error like any other failed one.
// Not while the thread holds another of MuPDF's locks (the JPEG 2000 decoder runs under one):
// emptying the store after the failure would take that lock again and wait for itself. Nor while
// MuPDF repairs the document's cross-reference table: it drops the old table first and tries a
// repair only once, so a failure there would leave the document without its objects for good.
thread_local int *t_renderAbortFlag = nullptr;
thread_local pdf_document *t_renderDocument = nullptr;

// How many allocations MuPDF was refused on this thread for want of memory (the shared limit, or
// the system's), not counting those failed on purpose for a cancelled render.
thread_local size_t t_allocationsRefused = 0;

bool renderCancelledOnThisThread()
{
    return t_renderAbortFlag && t_libraryLocksHeld == 0
            && !(t_renderDocument && t_renderDocument->repair_in_progress)
            && std::atomic_ref<int>(*t_renderAbortFlag).load(std::memory_order_relaxed) != 0;
}

/// Ties this thread's allocations to a render's abort flag while the render runs.
class CancellableAllocations
{
public:
    CancellableAllocations(int *abortFlag, pdf_document *document)
        : m_previousFlag(t_renderAbortFlag), m_previousDocument(t_renderDocument)
    {
        t_renderAbortFlag = abortFlag;
        t_renderDocument = document;
    }
    ~CancellableAllocations()
    {
        t_renderAbortFlag = m_previousFlag;
        t_renderDocument = m_previousDocument;
    }
    CancellableAllocations(const CancellableAllocations &) = delete;
    CancellableAllocations &operator=(const CancellableAllocations &) = delete;

private:
    int *m_previousFlag;
    pdf_document *m_previousDocument;
};

void *refused()
{
    ++t_allocationsRefused;
    return nullptr;
}

void *limitedMalloc(void *, size_t size)
{
    if (renderCancelledOnThisThread())
        return nullptr;
    if (size > kMemoryLimit || !reserve(size))
        return refused();
    void *block = std::malloc(size + kBlockHeader);
    if (!block) {
        unreserve(size);
        return refused();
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
    if (renderCancelledOnThisThread())
        return nullptr;
    if (size > kMemoryLimit)
        return refused();
    void *block = static_cast<char *>(pointer) - kBlockHeader;
    const size_t old = blockSize(block);
    if (size > old && !reserve(size - old))
        return refused();
    void *moved = std::realloc(block, size + kBlockHeader);
    if (!moved) {
        if (size > old)
            unreserve(size - old);
        return refused();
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

// Whether the page tree is one list of `claimed` pages whose last entry is a page. Then the claim
// holds without a lookup of the last page, which in such a tree loads every page object before it
// (milliseconds per thousand pages, when opening must not depend on the page count).
bool isFlatPageTree(fz_context *ctx, pdf_document *doc, int claimed)
{
    int flat = 0;
    fz_var(flat);
    fz_try(ctx)
    {
        pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        pdf_obj *kids = pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Pages)), PDF_NAME(Kids));
        if (pdf_array_len(ctx, kids) == claimed) {
            pdf_obj *last = pdf_array_get(ctx, kids, claimed - 1);
            pdf_obj *type = pdf_dict_get(ctx, last, PDF_NAME(Type));
            flat = pdf_is_dict(ctx, last)
                    && (type ? pdf_name_eq(ctx, type, PDF_NAME(Page))
                             : !pdf_dict_get(ctx, last, PDF_NAME(Kids)));
        }
    }
    fz_catch(ctx)
    {
        flat = 0;
    }
    return flat != 0;
}

// The number of pages the document really has, given the count it claims. A damaged or hostile
// page tree can claim far more pages than it holds (one claims 1,410,065,407). When the last
// claimed page cannot be found, the count becomes the length of the run of pages that can, found
// by bisection: a few dozen tree lookups whatever the claim, and nothing sized by it.
int reachablePageCount(fz_context *ctx, pdf_document *doc, int claimed)
{
    if (claimed <= 0 || isFlatPageTree(ctx, doc, claimed) || pageExists(ctx, doc, claimed - 1))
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


// --- Scanned pages ----------------------------------------------------------------------------
//
// A scanned page is one picture drawn over the whole page (invisible OCR text may lie on it). It is
// drawn straight from the decoded picture: area-averaged down to the bitmap's size, and into a
// greyscale bitmap when the scan is greyscale. The general path would scale it with a general
// filter and paint it into a colour bitmap, which costs more than twice the JPEG decode.

// How far, in bitmap pixels, the picture's edges may lie from the bitmap's and still count as
// covering it.
constexpr float kPictureEdgeSlack = 1.0f;

/// Watches a page being run: keeps the one picture drawn on it and where, or notes that something
/// else is drawn (then it stops the run by throwing an abort: the render's own cookie, which the
/// run polls, must stay untouched).
struct PictureProbe
{
    fz_device super;
    fz_image *picture;
    fz_matrix placement;
    int other;
};

PictureProbe *probeOf(fz_device *device)
{
    return reinterpret_cast<PictureProbe *>(device);
}

void drawsSomethingElse(fz_context *ctx, fz_device *device)
{
    probeOf(device)->other = 1;
    fz_throw(ctx, FZ_ERROR_ABORT, "not a scanned page");
}

template<typename... Arguments>
void otherDrawing(fz_context *ctx, fz_device *device, Arguments...)
{
    drawsSomethingElse(ctx, device);
}

template<typename... Arguments>
int otherTile(fz_context *ctx, fz_device *device, Arguments...)
{
    drawsSomethingElse(ctx, device);
    return 0;
}

void probePicture(fz_context *ctx, fz_device *device, fz_image *image, fz_matrix ctm, float alpha,
                  fz_color_params)
{
    PictureProbe *probe = probeOf(device);
    if (probe->picture || alpha < 1)
        drawsSomethingElse(ctx, device);
    probe->picture = fz_keep_image(ctx, image);
    probe->placement = ctm;
}

// Whether `m` draws the picture (the unit square) upright over the whole bitmap.
bool coversBitmap(fz_matrix m, QSize bitmap)
{
    const float skew = 1e-4f * std::max(m.a, m.d);
    return m.a > 0 && m.d > 0 && std::abs(m.b) <= skew && std::abs(m.c) <= skew
            && std::abs(m.e) <= kPictureEdgeSlack && std::abs(m.f) <= kPictureEdgeSlack
            && std::abs(m.e + m.a - float(bitmap.width())) <= kPictureEdgeSlack
            && std::abs(m.f + m.d - float(bitmap.height())) <= kPictureEdgeSlack;
}

// Whether the page's resources hold a picture at all. Pages without one (text, drawings) are not
// run through the probe: that would cost them a second reading of their content.
bool hasPictureResource(fz_context *ctx, fz_page *page)
{
    int found = 0;
    fz_var(found);
    fz_try(ctx)
    {
        pdf_obj *resources = pdf_page_resources(ctx, pdf_page_from_fz_page(ctx, page));
        pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        const int count = pdf_dict_len(ctx, xobjects);
        for (int i = 0; i < count && !found; ++i) {
            pdf_obj *subtype = pdf_dict_get(ctx, pdf_dict_get_val(ctx, xobjects, i), PDF_NAME(Subtype));
            found = pdf_name_eq(ctx, subtype, PDF_NAME(Image));
        }
    }
    fz_catch(ctx)
    {
        found = 0;
    }
    return found != 0;
}

/// The picture that makes up the whole page when drawn with `ctm` into a bitmap of `bitmap`
/// pixels (kept; drop it), with where it is drawn; or null when the page is anything else or the
/// render's `cookie` (may be null) is cancelled while the page is looked at.
fz_image *pagePicture(fz_context *ctx, fz_page *page, fz_matrix ctm, QSize bitmap,
                      fz_matrix *placement, fz_cookie *cookie)
{
    if (!hasPictureResource(ctx, page))
        return nullptr;
    fz_cookie ownCookie{};
    PictureProbe *probe = nullptr;
    fz_image *picture = nullptr;
    fz_var(probe);
    fz_var(picture);
    fz_try(ctx)
    {
        probe = fz_new_derived_device(ctx, PictureProbe);
        fz_device *device = &probe->super;
        device->fill_path = otherDrawing;
        device->stroke_path = otherDrawing;
        device->clip_path = otherDrawing;
        device->clip_stroke_path = otherDrawing;
        device->fill_text = otherDrawing;
        device->stroke_text = otherDrawing;
        device->clip_text = otherDrawing;
        device->clip_stroke_text = otherDrawing;
        device->fill_shade = otherDrawing;
        device->fill_image = probePicture;
        device->fill_image_mask = otherDrawing;
        device->clip_image_mask = otherDrawing;
        device->pop_clip = otherDrawing;
        device->begin_mask = otherDrawing;
        device->end_mask = otherDrawing;
        device->begin_group = otherDrawing;
        device->end_group = otherDrawing;
        device->begin_tile = otherTile;
        device->end_tile = otherDrawing;
        fz_run_page(ctx, page, device, ctm, cookie ? cookie : &ownCookie);
        fz_close_device(ctx, device);
        if (!probe->other && probe->picture && coversBitmap(probe->placement, bitmap)
            && fz_image_orientation(ctx, probe->picture) <= 1 && !probe->picture->mask
            && !probe->picture->imagemask) {
            picture = probe->picture;
            probe->picture = nullptr;
            *placement = probe->placement;
        }
    }
    fz_always(ctx)
    {
        if (probe)
            fz_drop_image(ctx, probe->picture);
        fz_drop_device(ctx, probe ? &probe->super : nullptr);
    }
    fz_catch(ctx)
    {
        fz_drop_image(ctx, picture);
        picture = nullptr;
    }
    return picture;
}

/// The picture decoded (kept; drop it), at the largest power-of-two reduction that is still no
/// smaller than it is drawn; null if it cannot be decoded.
fz_pixmap *decodePicture(fz_context *ctx, fz_image *picture, fz_matrix placement)
{
    fz_pixmap *pixmap = nullptr;
    fz_var(pixmap);
    fz_try(ctx)
    {
        int width = 0;
        int height = 0;
        pixmap = fz_get_pixmap_from_image(ctx, picture, nullptr, &placement, &width, &height);
    }
    fz_catch(ctx)
    {
        pixmap = nullptr;
    }
    return pixmap;
}

/// The bitmap of a scanned page: its picture area-averaged down to `bitmap`, greyscale for a
/// greyscale picture. A JPEG (nearly every scan) is decoded here, band by band; other pictures
/// are decoded by MuPDF. Null when the picture is not plain greyscale or RGB, is smaller than the
/// bitmap, is a JPEG that pdfJpegOverBudget refuses, or the render was cancelled; the general path
/// then draws the page, or says why it cannot.
QImage scanBitmap(fz_context *ctx, fz_image *picture, fz_matrix placement, QSize bitmap,
                  PdfRenderCookie *cookie)
{
    const auto aborted = [cookie] { return cookie && cookie->isAborted(); };
    const enum fz_colorspace_type type =
            picture->colorspace ? fz_colorspace_type(ctx, picture->colorspace) : FZ_COLORSPACE_NONE;
    if (!((type == FZ_COLORSPACE_GRAY && picture->n == 1) || (type == FZ_COLORSPACE_RGB && picture->n == 3)))
        return {};
    fz_compressed_buffer *compressed = fz_compressed_image_buffer(ctx, picture);
    if (compressed && compressed->buffer && compressed->params.type == FZ_IMAGE_JPEG) {
        unsigned char *data = nullptr;
        const size_t size = fz_buffer_storage(ctx, compressed->buffer, &data);
        // Nor is it given to MuPDF's decoder: the general path says why the page cannot be drawn.
        if (pdfJpegOverBudget(data, size, QSize(picture->w, picture->h)))
            return {};
        if (!picture->use_decode && !picture->use_colorkey) {
            QImage scan = pdfDecodeJpegScan(data, size, picture->n,
                                            compressed->params.u.jpeg.color_transform,
                                            QSize(picture->w, picture->h), bitmap, aborted);
            if (!scan.isNull() || aborted())
                return scan;
        }
    }

    fz_pixmap *pixmap = decodePicture(ctx, picture, placement);
    if (!pixmap)
        return {};
    QImage scan;
    fz_colorspace *colorspace = fz_pixmap_colorspace(ctx, pixmap);
    const int channels = fz_pixmap_components(ctx, pixmap);
    const enum fz_colorspace_type decodedType =
            colorspace ? fz_colorspace_type(ctx, colorspace) : FZ_COLORSPACE_NONE;
    if (!fz_pixmap_alpha(ctx, pixmap)
        && ((decodedType == FZ_COLORSPACE_GRAY && channels == 1)
            || (decodedType == FZ_COLORSPACE_RGB && channels == 3))) {
        const QSize size(fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap));
        scan = pdfScaleDownByArea(fz_pixmap_samples(ctx, pixmap), size,
                                  fz_pixmap_stride(ctx, pixmap), channels, bitmap, aborted);
    }
    fz_drop_pixmap(ctx, pixmap);
    return scan;
}

// --- Pictures before a page is drawn --------------------------------------------------------
//
// MuPDF's JPEG decoder reads every scan of a progressive JPEG before its first row, and cannot be
// stopped while it does: the JPEGs a page draws are looked at (their markers, not their data)
// before the page is drawn, and a page with one that pdfJpegOverBudget refuses is not drawn.

// Pictures looked at on one page, in its forms too; a page with more is drawn without the look at
// the rest (libjpeg's memory limit still holds for them).
constexpr int kMaxPicturesLooked = 256;

// Forms within forms followed.
constexpr int kMaxFormDepth = 8;

// Whether the stream `dict` is decoded with DCTDecode (as its only filter or the last).
bool isJpeg(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter))
        filter = pdf_array_get(ctx, filter, pdf_array_len(ctx, filter) - 1);
    return pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(DCT));
}

/// Copies into `why` what pdfJpegOverBudget says of the picture `dict` when it is a JPEG that it
/// refuses. Only its data is read (the filters before DCTDecode decoded, no more than the picture
/// could need): nothing is decoded that the page would not decode itself.
void lookAtPicture(fz_context *ctx, pdf_document *doc, pdf_obj *dict, char (&why)[kMessageSize])
{
    if (!pdf_is_stream(ctx, dict) || !isJpeg(ctx, dict))
        return;
    const QSize declared(pdf_dict_get_int(ctx, dict, PDF_NAME(Width)),
                         pdf_dict_get_int(ctx, dict, PDF_NAME(Height)));
    // At most four components of a byte: the most the data before DCTDecode may hold.
    const size_t worstCase = size_t(std::max(declared.width(), 1)) * size_t(std::max(declared.height(), 1)) * 4;
    fz_compressed_buffer *compressed = nullptr;
    fz_var(compressed);
    fz_try(ctx)
    {
        compressed = pdf_load_compressed_stream(ctx, doc, pdf_to_num(ctx, dict), worstCase);
        if (compressed && compressed->buffer && compressed->params.type == FZ_IMAGE_JPEG) {
            unsigned char *data = nullptr;
            const size_t size = fz_buffer_storage(ctx, compressed->buffer, &data);
            if (const char *refused = pdfJpegOverBudget(data, size, declared))
                copyMessage(why, refused);
        }
    }
    fz_always(ctx)
    {
        fz_drop_compressed_buffer(ctx, compressed);
    }
    fz_catch(ctx)
    {
        // A picture that cannot be read is not drawn either; an abort ends the look.
        if (fz_caught(ctx) == FZ_ERROR_ABORT)
            fz_rethrow(ctx);
    }
}

/// Looks at the pictures named in `resources` and in the forms it names, down to `depth`, until
/// `budget` pictures and forms have been looked at or one is refused (`why` says why). Throws what
/// MuPDF throws.
void lookAtPictures(fz_context *ctx, pdf_document *doc, pdf_obj *resources, int depth,
                    int *budget, char (&why)[kMessageSize])
{
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < count && !why[0] && *budget > 0; ++i) {
        --*budget;
        pdf_obj *xobject = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj *subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            lookAtPicture(ctx, doc, xobject, why);
            lookAtPicture(ctx, doc, pdf_dict_get(ctx, xobject, PDF_NAME(SMask)), why);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < kMaxFormDepth
                   && !pdf_mark_obj(ctx, xobject)) {
            fz_try(ctx)
            {
                lookAtPictures(ctx, doc, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), depth + 1,
                               budget, why);
            }
            fz_always(ctx)
            {
                pdf_unmark_obj(ctx, xobject);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        }
    }
}

/// Why the page's pictures cannot be drawn, into `why` (empty when they can).
void lookAtPagePictures(fz_context *ctx, fz_page *page, char (&why)[kMessageSize])
{
    why[0] = '\0';
    int budget = kMaxPicturesLooked;
    fz_try(ctx)
    {
        pdf_page *pdfPage = pdf_page_from_fz_page(ctx, page);
        lookAtPictures(ctx, pdfPage->doc, pdf_page_resources(ctx, pdfPage), 0, &budget, why);
    }
    fz_catch(ctx)
    {
        // The page is drawn as MuPDF can; a cancel is seen by the render.
    }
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

    fz_context *base = baseContext();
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
    char message[kMessageSize] = {};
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
    const size_t refusedBefore = t_allocationsRefused;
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
        m_outOfMemory = t_allocationsRefused != refusedBefore;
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
    const size_t refusedBefore = t_allocationsRefused;
    bool outOfMemory = false;
    QImage image = draw(pageIndex, pixelSize, antialias, cookie, errorString, &outOfMemory);
    m_outOfMemory = image.isNull() && !(cookie && cookie->isAborted())
            && (outOfMemory || t_allocationsRefused != refusedBefore);
    return image;
}

QImage PdfEngineDocument::draw(int pageIndex, QSize pixelSize, bool antialias,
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

    fz_context *ctx = m_handles->ctx;
    fz_cookie *fzCookie = cookie ? &cookie->d->cookie : nullptr;
    const CancellableAllocations allocations(fzCookie ? &fzCookie->abort : nullptr, m_handles->doc);
    fz_page *page = nullptr;
    fz_matrix ctm = fz_identity;
    int loaded = 0;
    char message[kMessageSize] = {};
    fz_var(page);
    fz_var(ctm);
    fz_var(loaded);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &m_handles->doc->super, pageIndex);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float width = bounds.x1 - bounds.x0;
        const float height = bounds.y1 - bounds.y0;
        if (!(width > 0 && height > 0))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page has no usable size");
        // Stretch the page's box onto the whole bitmap, its top-left corner at the origin.
        ctm = fz_pre_translate(
                fz_scale(float(pixelSize.width()) / width, float(pixelSize.height()) / height),
                -bounds.x0, -bounds.y0);
        loaded = 1;
    }
    fz_catch(ctx)
    {
        copyMessage(message, fz_caught_message(ctx));
    }
    if (!loaded) {
        fz_drop_page(ctx, page);
        setError(errorString, QString::fromUtf8(message));
        return {};
    }

    fz_matrix placement = fz_identity;
    if (fz_image *picture = pagePicture(ctx, page, ctm, pixelSize, &placement, fzCookie)) {
        QImage scan;
        try {
            scan = scanBitmap(ctx, picture, placement, pixelSize, cookie);
        } catch (const std::bad_alloc &) {
            // The decoder's and scaler's buffers grow with the picture; a render thread must not
            // end the program when they cannot be had.
            *outOfMemory = true;
        }
        fz_drop_image(ctx, picture);
        if (*outOfMemory) {
            fz_drop_page(ctx, page);
            setError(errorString, u"Out of memory for the page's picture"_s);
            return {};
        }
        if (!scan.isNull()) {
            fz_drop_page(ctx, page);
            return scan;
        }
    }

    lookAtPagePictures(ctx, page, message);
    if (message[0]) {
        fz_drop_page(ctx, page);
        setError(errorString, u"Page %1 cannot be drawn: %2"_s.arg(pageIndex + 1)
                                      .arg(QString::fromUtf8(message)));
        return {};
    }

    // MuPDF draws straight into the image's memory: RGBA with premultiplied alpha is the layout of
    // an RGB pixmap with alpha, and it is also what the scene graph uploads without converting.
    QImage image;
    try {
        image = PdfBitmapMemory::allocate(pixelSize, QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::bad_alloc &) {
    }
    if (image.isNull()) {
        *outOfMemory = true;
        fz_drop_page(ctx, page);
        setError(errorString, u"Out of memory for a %1 x %2 bitmap"_s.arg(pixelSize.width())
                                      .arg(pixelSize.height()));
        return {};
    }
    unsigned char *samples = image.bits();
    const int stride = int(image.bytesPerLine());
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
