// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf/pdf_render_queue.h"

#include "pdf/pdf_bitmap_memory.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_rasteriser.h"
#include "platform/timing_trace.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace sorin {

namespace {

// Each render thread works on its own copy of the document; this is how many copies a document
// has at most.
constexpr int kDocumentCopies = PdfRasteriser::kRenderThreads;

// How close a view's pixel ratio must be to page height / page width to count as following the
// page's shape (the strips compute it from sizes scaled by the same factor, which can differ in
// the last bit).
constexpr double kShapeTolerance = 1e-9;

std::atomic<quint64> g_nextDocumentId{1};

} // namespace

// What the GUI thread and the render threads share, under one mutex. The render threads run
// `drain`: each takes one copy of the document and serves work until there is none left.
struct PdfRenderQueue::Shared
{
    struct RenderJob
    {
        bool running = false;
        bool prefetchOnly = false; ///< no view asks for it, only the rendering ahead
        /// Failed once in a way that may not last (see `render`): tried once more, on a fresh copy
        /// of the document and while no other work of this document holds memory.
        bool retrying = false;
        std::shared_ptr<PdfRenderCookie> cookie; ///< of the running render
    };
    enum class OpenState { NotStarted, Opening, Open, Failed };

    using Lock = std::unique_lock<std::mutex>;
    using Renders = QHash<PdfRenderRequest, RenderJob>;

    std::mutex mutex;
    const QString path;
    PdfRenderQueue *receiver; ///< null once the queue is gone: results are dropped
    bool closed = false;
    bool suspended = false;
    bool aheadHeld = false; ///< see PdfRenderQueue::holdAheadUntilDrawn
    int focusPage = 0;
    OpenState openState = OpenState::NotStarted;
    int pageCount = 0;

    std::array<std::unique_ptr<PdfEngineDocument>, kDocumentCopies> copies;
    std::array<bool, kDocumentCopies> copyBusy{};
    std::array<bool, kDocumentCopies> copyUnusable{};
    /// Whether a render on the copy was stopped part-way (MuPDF's state of it is then less sure).
    std::array<bool, kDocumentCopies> copySawCancel{};
    int drains = 0; ///< threads running `drain` or about to
    int running = 0; ///< pieces of work in progress

    QSet<int> pendingSizes;
    Renders renders;
    int rendersStarted = 0;
    int rendersFinished = 0;
    int pageTreesRead = 0;

    explicit Shared(const QString &documentPath, PdfRenderQueue *queue)
        : path(documentPath), receiver(queue)
    {
    }

    bool isRunnable(const PdfRenderRequest &request, const RenderJob &job) const
    {
        return !job.running && !PdfRenderOrder::isOutOfReach(request.pageNumber, focusPage);
    }

    // Whether a view's render is running or waiting to.
    bool hasViewWork() const
    {
        return std::any_of(renders.keyValueBegin(), renders.keyValueEnd(), [this](auto entry) {
            return !entry.second.prefetchOnly
                    && (entry.second.running || isRunnable(entry.first, entry.second));
        });
    }

    // When work for the page in view waits and every thread renders some other page, stops the
    // render of the page furthest from view; it goes back to waiting and the thread takes the page
    // in view. Neighbours asked for a moment before the page in view must not keep it waiting
    // for a whole render.
    void makeRoomForFocusPage()
    {
        if (focusPage <= 0)
            return;
        const int usable = int(std::count(copyUnusable.begin(), copyUnusable.end(), false));
        bool focusWaits = false;
        int rendering = 0;
        auto furthest = renders.end();
        for (auto it = renders.begin(); it != renders.end(); ++it) {
            const bool isFocus = it.key().pageNumber == focusPage;
            if (it->running) {
                if (isFocus)
                    return; // already being rendered
                ++rendering;
                if (it->cookie && !it->cookie->isAborted()
                    && (furthest == renders.end()
                        || PdfRenderOrder::rank(it.key().pageNumber, focusPage)
                                > PdfRenderOrder::rank(furthest.key().pageNumber, focusPage)))
                    furthest = it;
            } else if (isFocus && isRunnable(it.key(), it.value())) {
                focusWaits = true;
            }
        }
        if (focusWaits && rendering >= usable && furthest != renders.end())
            furthest->cookie->abort();
    }

    // Whether a render of the page in view runs or waits to. Every other page then waits, views
    // of the neighbours included: on two cores that the interface shares, a neighbour rendered
    // beside it slows the page the reader looks at (the first page after opening a book took
    // several times as long beside page 2 as alone).
    bool hasFocusWork() const
    {
        return focusPage > 0
                && std::any_of(renders.keyValueBegin(), renders.keyValueEnd(), [this](auto entry) {
                       return entry.first.pageNumber == focusPage
                               && (entry.second.running || isRunnable(entry.first, entry.second));
                   });
    }

    // Whether `job` may start now. Rendering ahead waits while a view has work, and every other
    // page while the page in view renders and while its new bitmap waits to be drawn: on two
    // cores, with the interface drawing its own frames, the page the reader looks at gets a core
    // to itself, and so does the frame that shows it.
    bool mayStart(const PdfRenderRequest &request, const RenderJob &job, bool viewWork,
                  bool focusWork) const
    {
        return isRunnable(request, job) && !(job.prefetchOnly && viewWork)
                && !((focusWork || aheadHeld) && request.pageNumber != focusPage)
                && !(job.retrying && running > 0);
    }

    // The render to start next, or renders.end().
    Renders::iterator nextRender()
    {
        auto best = renders.end();
        qint64 bestRank = 0;
        const bool viewWork = hasViewWork();
        const bool focusWork = hasFocusWork();
        for (auto it = renders.begin(); it != renders.end(); ++it) {
            if (!mayStart(it.key(), it.value(), viewWork, focusWork))
                continue;
            const qint64 rank = PdfRenderOrder::rank(it.key().pageNumber, focusPage);
            if (best == renders.end() || rank < bestRank) {
                best = it;
                bestRank = rank;
            }
        }
        return best;
    }

    int nextSize() const
    {
        return *std::min_element(pendingSizes.cbegin(), pendingSizes.cend(), [this](int a, int b) {
            return PdfRenderOrder::rank(a, focusPage) < PdfRenderOrder::rank(b, focusPage);
        });
    }

    bool hasWaitingWork() const
    {
        if (!pendingSizes.isEmpty())
            return true;
        return std::any_of(renders.keyValueBegin(), renders.keyValueEnd(), [this](auto entry) {
            return isRunnable(entry.first, entry.second);
        });
    }

    // How many threads the work in hand can use.
    int drainsWanted() const
    {
        if (closed)
            return 0;
        switch (openState) {
        case OpenState::NotStarted:
        case OpenState::Opening:
            return 1;
        case OpenState::Failed:
            return 0;
        case OpenState::Open:
            break;
        }
        if (suspended)
            return 0;
        const int usable = int(std::count(copyUnusable.begin(), copyUnusable.end(), false));
        qsizetype work = running + pendingSizes.size();
        const bool viewWork = hasViewWork();
        const bool focusWork = hasFocusWork();
        for (auto it = renders.cbegin(); it != renders.cend() && work < usable; ++it)
            work += mayStart(it.key(), it.value(), viewWork, focusWork) ? 1 : 0;
        return int(std::min<qsizetype>(usable, work));
    }

    bool hasNoUsableCopy() const
    {
        return std::count(copyUnusable.begin(), copyUnusable.end(), false) == 0;
    }

    // Ends all work that waits, as failed: no copy of the document can be opened any more (a
    // copy was dropped after a failure and the file has changed or gone since).
    void failWaitingWork()
    {
        for (auto it = renders.begin(); it != renders.end();) {
            if (it->running) {
                ++it;
                continue;
            }
            post([queue = receiver, request = it.key()] { queue->onRendered(request, QImage()); });
            it = renders.erase(it);
        }
        for (int page : std::as_const(pendingSizes))
            post([queue = receiver, page] { queue->onPageSize(page, std::nullopt); });
        pendingSizes.clear();
    }

    // The steps of `drain`. Each is entered and left with `lock` held, and lets go of it while the
    // rendering library works on `copy`, the thread's copy of the document.
    int claimCopy(); ///< a copy no other thread uses and that is not unusable; -1 for none
    void openDocument(Lock &lock, int copy); ///< the first copy: tells the GUI what it found
    bool openFurtherCopy(Lock &lock, int copy); ///< false: the copy is unusable, the thread stops
    void readNextPageSize(Lock &lock, int copy);
    void readPageTree(Lock &lock, int copy);
    void render(Lock &lock, int copy, Renders::iterator next);
    void dropCopy(Lock &lock, int copy);
    void finishRender(const PdfRenderRequest &request, const std::shared_ptr<PdfRenderCookie> &cookie,
                      const QImage &image, bool aborted, bool mayNotLast);

    template<typename Function>
    void post(Function function)
    {
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(function), Qt::QueuedConnection);
    }
};

PdfRenderQueue::PdfRenderQueue(const QString &path, PdfRasteriser *rasteriser, QObject *parent,
                               int focusPage)
    : QObject(parent),
      m_documentId(g_nextDocumentId++),
      m_path(path),
      m_rasteriser(rasteriser),
      m_shared(std::make_shared<Shared>(path, this))
{
    m_focusPage = focusPage;
    m_shared->focusPage = focusPage;
    m_aheadHold.setSingleShot(true);
    connect(&m_aheadHold, &QTimer::timeout, this, &PdfRenderQueue::releaseAhead);
    if (rasteriser)
        connect(rasteriser, &PdfRasteriser::closing, this, &PdfRenderQueue::shutDown);
    pump();
}

PdfRenderQueue::~PdfRenderQueue()
{
    shutDown();
    if (m_rasteriser) {
        m_rasteriser->cache().removeDocument(m_documentId);
        // The copies that no thread holds are dropped on a render thread too: the GUI thread
        // never calls the rendering library.
        m_rasteriser->threadPool()->start([shared = std::move(m_shared)] {
            std::array<std::unique_ptr<PdfEngineDocument>, kDocumentCopies> idle;
            std::lock_guard lock(shared->mutex);
            for (int i = 0; i < kDocumentCopies; ++i) {
                if (!shared->copyBusy[size_t(i)])
                    idle[size_t(i)] = std::move(shared->copies[size_t(i)]);
            }
            // `idle` is destroyed after the lock is released (declared before it).
        });
    }
}

void PdfRenderQueue::shutDown()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->closed = true;
    m_shared->pendingSizes.clear();
    for (const auto &job : std::as_const(m_shared->renders)) {
        if (job.cookie)
            job.cookie->abort();
    }
    m_shared->renders.clear();
}

void PdfRenderQueue::drain(const std::shared_ptr<Shared> &shared)
{
    Shared &s = *shared;
    Shared::Lock lock(s.mutex);
    const int copy = s.claimCopy();
    if (copy < 0) {
        --s.drains;
        return;
    }
    while (!s.closed) {
        if (s.openState == Shared::OpenState::NotStarted) {
            s.openDocument(lock, copy);
            continue;
        }
        if (s.openState != Shared::OpenState::Open || s.suspended || !s.hasWaitingWork()) {
            // Nothing waits: the copy reads its page tree now, so that a jump far into the book
            // later does not wait for it. Not before the first page has been rendered and drawn:
            // just after the opening, the page in view is asked for a moment later and needs the
            // cores, beside the screen's first frames.
            if (s.openState == Shared::OpenState::Open && !s.suspended && s.rendersFinished > 0
                && !s.aheadHeld && s.copies[size_t(copy)] && s.copies[size_t(copy)]->needsPageTree()) {
                s.readPageTree(lock, copy);
                continue;
            }
            break;
        }
        if (!s.copies[size_t(copy)]) {
            if (!s.openFurtherCopy(lock, copy))
                break;
            continue;
        }
        if (!s.pendingSizes.isEmpty()) {
            s.readNextPageSize(lock, copy);
            continue;
        }
        const auto next = s.nextRender();
        if (next == s.renders.end())
            break;
        s.render(lock, copy, next);
    }

    s.copyBusy[size_t(copy)] = false;
    --s.drains;
    std::unique_ptr<PdfEngineDocument> closing;
    if (s.closed)
        closing = std::move(s.copies[size_t(copy)]);
    lock.unlock();
    // `closing` drops the copy here, outside the lock.
}

int PdfRenderQueue::Shared::claimCopy()
{
    for (int copy = 0; copy < kDocumentCopies; ++copy) {
        if (!copyBusy[size_t(copy)] && !copyUnusable[size_t(copy)]) {
            copyBusy[size_t(copy)] = true;
            return copy;
        }
    }
    return -1;
}

void PdfRenderQueue::Shared::openDocument(Lock &lock, int copy)
{
    openState = OpenState::Opening;
    ++running;
    const int wantedPage = focusPage;
    lock.unlock();
    QString error;
    auto opened = PdfEngineDocument::open(path, &error);
    // The size of the page in view comes with the opening: its view is laid out and asks for its
    // bitmap the moment it is made, instead of a frame later when a size read would answer.
    const int pages = opened ? opened->pageCount() : 0;
    const int sizedPage = std::clamp(wantedPage, 1, std::max(1, pages));
    const std::optional<QSizeF> size = pages > 0 ? opened->pageSize(sizedPage - 1) : std::nullopt;
    lock.lock();
    --running;
    if (opened) {
        pageCount = opened->pageCount();
        openState = OpenState::Open;
        copies[size_t(copy)] = std::move(opened);
        post([queue = receiver, count = pageCount, sizedPage, size] {
            queue->onOpened(count, sizedPage, size);
        });
    } else {
        openState = OpenState::Failed;
        post([queue = receiver, error] { queue->onOpenFailed(error); });
    }
}

bool PdfRenderQueue::Shared::openFurtherCopy(Lock &lock, int copy)
{
    lock.unlock();
    auto opened = PdfEngineDocument::open(path, nullptr);
    lock.lock();
    if (!opened || opened->pageCount() != pageCount) {
        // The file changed since the first copy was opened: this copy is not used.
        copyUnusable[size_t(copy)] = true;
        if (hasNoUsableCopy())
            failWaitingWork();
        else // the work goes to a thread with a copy that is still good
            post([queue = receiver] { queue->pump(); });
        return false;
    }
    copies[size_t(copy)] = std::move(opened);
    return true;
}

void PdfRenderQueue::Shared::readPageTree(Lock &lock, int copy)
{
    ++running;
    lock.unlock();
    copies[size_t(copy)]->readPageTree();
    lock.lock();
    --running;
    ++pageTreesRead;
}

void PdfRenderQueue::Shared::readNextPageSize(Lock &lock, int copy)
{
    const int page = nextSize();
    pendingSizes.remove(page);
    ++running;
    lock.unlock();
    const std::optional<QSizeF> size = copies[size_t(copy)]->pageSize(page - 1);
    lock.lock();
    --running;
    post([queue = receiver, page, size] { queue->onPageSize(page, size); });
}

void PdfRenderQueue::Shared::render(Lock &lock, int copy, Renders::iterator next)
{
    const PdfRenderRequest request = next.key();
    const auto cookie = std::make_shared<PdfRenderCookie>();
    next->running = true;
    next->cookie = cookie;
    ++rendersStarted;
    ++running;
    lock.unlock();
    traceTiming("render start", request.pageNumber, request.pixelSize);
    // Converted here, on the render thread, into the format the view draws.
    const QImage image = PdfBitmapMemory::converted(
            copies[size_t(copy)]->render(request.pageNumber - 1, request.pixelSize,
                                         request.antialias, cookie.get()),
            request.format);
    traceTiming("render end", request.pageNumber, request.pixelSize);
    lock.lock();
    --running;
    ++rendersFinished;
    // A render that ran out of memory may have failed only because other work held most of the
    // rendering library's shared limit at that moment, and one on a copy that saw a render stopped
    // part-way may have failed on what that left behind. Neither failure need last, and either may
    // have left the copy's state incomplete: the copy is reopened and the page tried once more.
    const bool aborted = cookie->isAborted();
    bool &sawCancel = copySawCancel[size_t(copy)];
    const bool mayNotLast = image.isNull() && !aborted
            && (copies[size_t(copy)]->ranOutOfMemory() || sawCancel);
    sawCancel = sawCancel || aborted;
    if (mayNotLast)
        dropCopy(lock, copy);
    finishRender(request, cookie, image, aborted, mayNotLast);
}

void PdfRenderQueue::Shared::dropCopy(Lock &lock, int copy)
{
    copySawCancel[size_t(copy)] = false;
    std::unique_ptr<PdfEngineDocument> doubtful = std::move(copies[size_t(copy)]);
    lock.unlock();
    doubtful.reset();
    lock.lock();
}

void PdfRenderQueue::Shared::finishRender(const PdfRenderRequest &request,
                                          const std::shared_ptr<PdfRenderCookie> &cookie,
                                          const QImage &image, bool aborted, bool mayNotLast)
{
    const auto job = renders.find(request);
    if (job == renders.end() || job->cookie != cookie)
        return; // cancelled while it ran
    if (mayNotLast && !job->retrying) {
        job->retrying = true;
        job->running = false;
        job->cookie.reset();
        return;
    }
    if (aborted) {
        // Stopped because the page went out of reach, or to make room for the page in view: it
        // waits for its turn again.
        job->running = false;
        job->cookie.reset();
        return;
    }
    // A view's bitmap of the page in view: the other pages wait from now, not from when the GUI
    // thread hears of it (this thread would take the next page first); onRendered keeps the
    // wait or lifts it.
    if (!job->prefetchOnly && request.pageNumber == focusPage && !image.isNull())
        aheadHeld = true;
    renders.erase(job);
    post([queue = receiver, request, image] { queue->onRendered(request, image); });
}

void PdfRenderQueue::pump()
{
    if (!m_rasteriser)
        return;
    int toStart = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->openState == Shared::OpenState::Open && m_shared->hasNoUsableCopy())
            m_shared->failWaitingWork();
        toStart = std::max(0, m_shared->drainsWanted() - m_shared->drains);
        m_shared->drains += toStart;
    }
    for (int i = 0; i < toStart; ++i)
        m_rasteriser->threadPool()->start([shared = m_shared] { drain(shared); });
}

void PdfRenderQueue::onOpened(int pageCount, int sizedPage, std::optional<QSizeF> size)
{
    traceTiming("document open", pageCount);
    m_state = State::Open;
    m_pageCount = pageCount;
    if (pageCount > 0)
        recordPageSize(sizedPage, size);
    Q_EMIT stateChanged();
    updatePrefetch();
    pump();
}

void PdfRenderQueue::onOpenFailed(const QString &message)
{
    m_state = State::Failed;
    m_errorString = message;
    Q_EMIT stateChanged();
}

std::optional<QSizeF> PdfRenderQueue::pageSize(int pageNumber) const
{
    const auto it = m_sizes.constFind(pageNumber);
    if (it == m_sizes.cend())
        return std::nullopt;
    return *it;
}

QSizeF PdfRenderQueue::provisionalPageSize(int pageNumber) const
{
    if (const auto size = pageSize(pageNumber))
        return *size;
    return m_lastSize.value_or(kDefaultPageSize);
}

void PdfRenderQueue::requestPageSize(int pageNumber)
{
    if (m_state != State::Open || pageNumber < 1 || pageNumber > m_pageCount
        || m_sizes.contains(pageNumber) || m_unavailableSizes.contains(pageNumber)
        || m_pendingSizes.contains(pageNumber))
        return;
    m_pendingSizes.insert(pageNumber);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pendingSizes.insert(pageNumber);
    }
    pump();
}

void PdfRenderQueue::onPageSize(int pageNumber, std::optional<QSizeF> size)
{
    traceTiming("page size read", pageNumber);
    m_pendingSizes.remove(pageNumber);
    recordPageSize(pageNumber, size);
    Q_EMIT pageSizeLoaded(pageNumber);
    // The views have moved to the real size; what they still want at the provisional one goes
    // ahead now.
    m_provisional.removeIf([pageNumber](const PdfRenderRequest &r) { return r.pageNumber == pageNumber; });
    const QSet<PdfRenderRequest> held = m_held;
    for (const PdfRenderRequest &request : held) {
        if (request.pageNumber != pageNumber)
            continue;
        m_held.remove(request);
        if (m_wanted.contains(request))
            submit(request);
    }
    if (std::abs(qint64(pageNumber) - m_focusPage) <= PdfRenderOrder::kPrefetchAhead)
        updatePrefetch();
}

void PdfRenderQueue::recordPageSize(int pageNumber, std::optional<QSizeF> size)
{
    if (size) {
        m_sizes.insert(pageNumber, *size);
        m_lastSize = size;
    } else {
        m_unavailableSizes.insert(pageNumber);
    }
}

std::optional<PdfRenderRequest> PdfRenderQueue::makeRequest(int pageNumber, QSizeF pageSize,
                                                            qreal pixelRatio, bool antialias,
                                                            qreal density, QImage::Format format)
{
    const double shape = pageSize.height() / pageSize.width();
    Profile profile;
    profile.followsPageShape = std::abs(pixelRatio - shape) <= kShapeTolerance * shape;
    profile.pixelRatio = pixelRatio;
    profile.pageSize = pageSize;
    profile.density = density;
    profile.antialias = antialias;
    profile.format = format;
    return finishRequest(pageNumber, pdfBitmapSize(pageSize, pixelRatio * density), profile);
}

std::optional<PdfRenderRequest> PdfRenderQueue::makeDrawnRequest(int pageNumber, QSizeF pageSize,
                                                                 QSizeF drawnSize, bool antialias,
                                                                 qreal density, QImage::Format format)
{
    Profile profile;
    profile.followsDrawnSize = true;
    profile.pageSize = pageSize;
    profile.drawnSize = drawnSize;
    profile.density = density;
    profile.antialias = antialias;
    profile.format = format;
    return finishRequest(pageNumber, pdfDrawnBitmapSize(drawnSize, density), profile);
}

std::optional<PdfRenderRequest> PdfRenderQueue::finishRequest(int pageNumber, QSize pixels,
                                                              const Profile &profile)
{
    if (m_state != State::Open || pageNumber < 1 || pageNumber > m_pageCount)
        return std::nullopt;
    if (pixels.isEmpty())
        return std::nullopt;
    if (m_rasteriser)
        m_rasteriser->fitCacheToBitmap(pixels);

    // The page in view sets how the pages around it are rendered ahead (the first view until
    // there is one); when that changes (the window resized, the strip laid out anew), what was
    // asked for at the old size goes.
    if (!m_profile.known || pageNumber == m_focusPage) {
        Profile updated = profile;
        updated.known = true;
        if (!(updated == m_profile)) {
            m_profile = updated;
            updatePrefetch();
        }
    }
    const PdfRenderRequest request{pageNumber, pixels, profile.antialias, profile.format};
    if (!m_sizes.contains(pageNumber) && !m_unavailableSizes.contains(pageNumber)) {
        // Laid out at a size that is only provisional: rendering it now would most likely be
        // thrown away once the page's own size is read.
        m_provisional.insert(request);
        requestPageSize(pageNumber);
    }
    return request;
}

QImage PdfRenderQueue::cachedBitmap(const PdfRenderRequest &request) const
{
    return m_rasteriser ? m_rasteriser->cache().find(m_documentId, request) : QImage();
}

void PdfRenderQueue::request(const PdfRenderRequest &request, const QObject *requester)
{
    if (m_state != State::Open || m_failed.contains(request))
        return;
    auto &requesters = m_wanted[request];
    const bool isNew = requesters.isEmpty();
    requesters.insert(requester);
    // The view of the page in view asks for its own bitmap: what was rendered ahead for it in
    // another size goes.
    if (requester != this && request.pageNumber == m_focusPage)
        updatePrefetch();
    if (!isNew) {
        // A view now wants what was being rendered ahead.
        updateKind(request);
        pump();
        return;
    }
    if (m_provisional.contains(request) && m_pendingSizes.contains(request.pageNumber)) {
        // Waits for the page's size: the view then asks again with the real size, or, when the
        // size is the provisional one, this request goes ahead.
        m_held.insert(request);
        return;
    }
    submit(request);
}

void PdfRenderQueue::submit(const PdfRenderRequest &request)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->renders.insert(request, {});
        if (request.pageNumber == m_focusPage)
            m_shared->makeRoomForFocusPage();
    }
    updateKind(request);
    pump();
}

void PdfRenderQueue::updateKind(const PdfRenderRequest &request)
{
    const auto wanted = m_wanted.constFind(request);
    const bool prefetchOnly = wanted != m_wanted.cend() && wanted->size() == 1 && wanted->contains(this);
    std::lock_guard lock(m_shared->mutex);
    const auto job = m_shared->renders.find(request);
    if (job != m_shared->renders.end())
        job->prefetchOnly = prefetchOnly;
}

void PdfRenderQueue::release(const PdfRenderRequest &request, const QObject *requester)
{
    const auto it = m_wanted.find(request);
    if (it == m_wanted.end())
        return;
    it->remove(requester);
    if (it->isEmpty()) {
        m_wanted.erase(it);
        cancel(request);
        return;
    }
    updateKind(request);
}

void PdfRenderQueue::cancel(const PdfRenderRequest &request)
{
    m_held.remove(request);
    std::lock_guard lock(m_shared->mutex);
    const auto job = m_shared->renders.find(request);
    if (job == m_shared->renders.end())
        return;
    if (job->cookie)
        job->cookie->abort();
    m_shared->renders.erase(job);
}

void PdfRenderQueue::onRendered(const PdfRenderRequest &request, const QImage &image)
{
    // A bitmap that finished just as its last requester let go is still kept: that page was in
    // view a moment ago.
    if (image.isNull())
        m_failed.insert(request);
    else if (m_rasteriser)
        m_rasteriser->cache().insert(m_documentId, request, image);
    m_prefetched.remove(request);
    const QSet<const QObject *> requesters = m_wanted.take(request);
    if (!requesters.isEmpty()) {
        const bool forAView = std::any_of(requesters.cbegin(), requesters.cend(),
                                          [this](const QObject *r) { return r != this; });
        if (!image.isNull() && forAView && request.pageNumber == m_focusPage)
            holdAheadUntilDrawn(request);
        Q_EMIT pageRendered(request, image);
    }
    if (!m_awaitingDraw) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->aheadHeld = false;
    }
    // Rendering ahead may have been waiting for this one.
    pump();
}

void PdfRenderQueue::setFocusPage(int pageNumber)
{
    pageNumber = std::max(0, pageNumber);
    if (pageNumber == m_focusPage)
        return;
    traceTiming("focus page", pageNumber);
    // The reader moved on: the pages around the new one matter more than a frame of the old.
    releaseAhead();
    m_focusPage = pageNumber;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->focusPage = pageNumber;
        for (auto it = m_shared->renders.cbegin(); it != m_shared->renders.cend(); ++it) {
            if (it->cookie && PdfRenderOrder::isOutOfReach(it.key().pageNumber, pageNumber))
                it->cookie->abort();
        }
        m_shared->makeRoomForFocusPage();
    }
    updatePrefetch();
    pump();
}

bool PdfRenderQueue::isAskedForByAView(int pageNumber) const
{
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it) {
        if (it.key().pageNumber == pageNumber
            && std::any_of(it->cbegin(), it->cend(), [this](const QObject *r) { return r != this; }))
            return true;
    }
    return false;
}

void PdfRenderQueue::holdAheadUntilDrawn(const PdfRenderRequest &request)
{
    m_awaitingDraw = request;
    m_aheadHold.start(m_aheadHoldMs);
    std::lock_guard lock(m_shared->mutex);
    m_shared->aheadHeld = true;
}

void PdfRenderQueue::releaseAhead()
{
    m_awaitingDraw.reset();
    m_aheadHold.stop();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->aheadHeld = false;
    }
    pump();
}

void PdfRenderQueue::bitmapDrawn(const PdfRenderRequest &request)
{
    if (m_awaitingDraw == request)
        releaseAhead();
}

void PdfRenderQueue::updatePrefetch()
{
    QSet<PdfRenderRequest> keep;
    if (m_state == State::Open && m_profile.known && m_focusPage > 0) {
        const qint64 first = std::max<qint64>(1, qint64(m_focusPage) - PdfRenderOrder::kPrefetchBehind);
        const qint64 last =
                std::min<qint64>(m_pageCount, qint64(m_focusPage) + PdfRenderOrder::kPrefetchAhead);
        // The page in view too until its view asks: after a jump the view is made a frame later,
        // and its bitmap must not start after the neighbours'.
        for (qint64 page = first; page <= last; ++page) {
            if (page == m_focusPage && isAskedForByAView(int(page)))
                continue;
            const auto size = pageSize(int(page));
            if (!size) {
                requestPageSize(int(page));
                continue;
            }
            QSize pixels;
            if (m_profile.followsDrawnSize) {
                // A page of the view's page's size is drawn at the same size (exactly: scaling
                // could miss it by a pixel); another in proportion to its size.
                const QSizeF drawn = *size == m_profile.pageSize
                        ? m_profile.drawnSize
                        : *size * (m_profile.drawnSize.width() / m_profile.pageSize.width());
                pixels = pdfDrawnBitmapSize(drawn, m_profile.density);
            } else {
                const qreal ratio = m_profile.followsPageShape ? size->height() / size->width()
                                                               : m_profile.pixelRatio;
                pixels = pdfBitmapSize(*size, ratio * m_profile.density);
            }
            if (pixels.isEmpty())
                continue;
            const PdfRenderRequest wanted{int(page), pixels, m_profile.antialias, m_profile.format};
            keep.insert(wanted);
            if (!m_prefetched.contains(wanted) && !m_failed.contains(wanted)
                && !(m_rasteriser && m_rasteriser->cache().contains(m_documentId, wanted))) {
                m_prefetched.insert(wanted);
                request(wanted, this);
            }
        }
    }
    const QSet<PdfRenderRequest> stale = m_prefetched - keep;
    for (const PdfRenderRequest &request : stale) {
        m_prefetched.remove(request);
        release(request, this);
    }
}

void PdfRenderQueue::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->suspended = suspended;
    }
    pump();
}

QList<PdfRenderRequest> PdfRenderQueue::queuedRenders() const
{
    std::lock_guard lock(m_shared->mutex);
    QList<PdfRenderRequest> queued;
    for (auto it = m_shared->renders.cbegin(); it != m_shared->renders.cend(); ++it) {
        if (m_shared->isRunnable(it.key(), it.value()))
            queued.append(it.key());
    }
    const int focus = m_shared->focusPage;
    for (const PdfRenderRequest &request : m_held) {
        if (!PdfRenderOrder::isOutOfReach(request.pageNumber, focus))
            queued.append(request);
    }
    std::sort(queued.begin(), queued.end(), [focus](const auto &a, const auto &b) {
        return PdfRenderOrder::rank(a.pageNumber, focus) < PdfRenderOrder::rank(b.pageNumber, focus);
    });
    return queued;
}

int PdfRenderQueue::rendersStarted() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->rendersStarted;
}

int PdfRenderQueue::pageTreesRead() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->pageTreesRead;
}

} // namespace sorin
