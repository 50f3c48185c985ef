// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_context.h"

#include "bitmaps/pdf_jpeg_scan.h"
#include "mupdf/pdf_render_budget.h"

#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace sorin {

namespace {

Q_LOGGING_CATEGORY(lcEngine, "sorin.pdf.engine", QtWarningMsg)

// MuPDF keeps decoded images, fonts and parsed objects in one store shared by every context, up
// to PdfRenderBudget::kStoreBytes, or a render child's share of it.
std::atomic<size_t> g_storeLimit{PdfRenderBudget::kStoreBytes};
/// Whether base() has made the context, and with it the store.
std::atomic<bool> g_storeMade{false};

// Memory MuPDF may hold at once, all documents and threads together. A page that needs more fails
// to render instead of taking the machine's memory: decompression bombs (a few kilobytes of image
// data that decode to gigabytes) exist, while a real scanned page needs tens of megabytes.
constexpr size_t kMemoryLimit = size_t(1) << 30;

// Every block MuPDF allocates carries its size in front of it, so that freeing it can be counted;
// the header keeps the block's alignment.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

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

// What MuPdfContext::allocationsRefused() reports.
thread_local size_t t_allocationsRefused = 0;

bool renderCancelledOnThisThread()
{
    return t_renderAbortFlag && t_libraryLocksHeld == 0
           && !(t_renderDocument && t_renderDocument->repair_in_progress)
           && std::atomic_ref<int>(*t_renderAbortFlag).load(std::memory_order_relaxed) != 0;
}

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

// What MuPdfContext::picturesPadded() and picturesUndecoded() report.
thread_local size_t t_picturesPadded = 0;
thread_local size_t t_picturesUndecoded = 0;
thread_local size_t t_decodersOutOfMemory = 0;

/// Whether `message` is the JPEG 2000 decoder's, saying it had no memory for a picture: its words
/// for a failed allocation ("Not enough memory ...", "Cannot allocate ...", "Error allocating ..."),
/// and for a picture's samples larger than it could allocate.
bool isDecoderOutOfMemory(const char *message)
{
    if (!std::strstr(message, "openjpeg error:"))
        return false;
    for (const char *words : {"memory", "Memory", "alloc", "exceeds system limits"}) {
        if (std::strstr(message, words))
            return true;
    }
    return false;
}

void logWarning(void *, const char *message)
{
    // MuPDF's words when a picture's data ended before the picture did: it fills the rest with
    // zero samples and draws it all the same.
    if (std::strcmp(message, "padding truncated image") == 0)
        ++t_picturesPadded;
    // MuPDF's words when its JPEG 2000 decoder gave up, reported as an error ("syntax error: ..."
    // from MuPDF 1.25 on, which then draws the page on without the picture).
    if (std::strstr(message, "Failed to read JPX header")
        || std::strstr(message, "Failed to decode JPX image"))
        ++t_picturesUndecoded;
    // That decoder allocates outside the count above, within what the process may have: a
    // picture it had no memory for may decode where more is free (a render child that has given
    // memory back, or a new one).
    if (isDecoderOutOfMemory(message))
        ++t_decodersOutOfMemory;
    qCDebug(lcEngine, "%s", message);
}

} // namespace

namespace MuPdfContext {

fz_context *base()
{
    static fz_context *base = [] {
        static const fz_alloc_context allocator{nullptr, limitedMalloc, limitedRealloc,
                                                limitedFree};
        static const fz_locks_context locks{nullptr, lockMutex, unlockMutex};
        fz_context *ctx = fz_new_context(&allocator, &locks, g_storeLimit.load());
        if (ctx) {
            fz_set_warning_callback(ctx, logWarning, nullptr);
            fz_set_error_callback(ctx, logWarning, nullptr);
            g_storeMade.store(true);
        }
        return ctx;
    }();
    return base;
}

void setStoreLimit(std::size_t bytes)
{
    g_storeLimit.store(bytes);
}

void emptyStore()
{
    if (!g_storeMade.load())
        return;
    // A clone of its own: the base context is not for use on more than one thread at once, and
    // the clone shares its store.
    fz_context *ctx = fz_clone_context(base());
    if (!ctx)
        return;
    fz_empty_store(ctx);
    fz_drop_context(ctx);
}

std::size_t allocationsRefused()
{
    return t_allocationsRefused;
}

std::size_t picturesPadded()
{
    return t_picturesPadded;
}

std::size_t picturesUndecoded()
{
    return t_picturesUndecoded;
}

std::size_t decodersOutOfMemory()
{
    return t_decodersOutOfMemory;
}

CancellableAllocations::CancellableAllocations(int *abortFlag, pdf_document *document)
    : m_previousFlag(t_renderAbortFlag), m_previousDocument(t_renderDocument)
{
    t_renderAbortFlag = abortFlag;
    t_renderDocument = document;
}

CancellableAllocations::~CancellableAllocations()
{
    t_renderAbortFlag = m_previousFlag;
    t_renderDocument = m_previousDocument;
}

} // namespace MuPdfContext

} // namespace sorin
