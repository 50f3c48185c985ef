// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_render_queue.h"

#include "queue/pdf_rasteriser.h"
#include "timing_trace.h"

#include <algorithm>
#include <atomic>

namespace sorin {

namespace {

std::atomic<quint64> g_nextDocumentId{1};

} // namespace

PdfRenderQueue::PdfRenderQueue(const QString &path, PdfRasteriser *rasteriser, QObject *parent,
                               int focusPage, std::shared_ptr<const PdfDocumentPassword> password)
    : QObject(parent), m_documentId(g_nextDocumentId++), m_path(path), m_rasteriser(rasteriser),
      m_dispatcher(path, std::move(password), PdfRasteriser::kRenderThreads,
                   rasteriser ? rasteriser->threadPool() : nullptr,
                   rasteriser ? rasteriser->renderChildren() : nullptr, this,
                   {[this](const auto &opened) { onOpened(opened); },
                    [this](const auto &work, const auto &read) { onPageSize(work, read); },
                    [this](const auto &work, const auto &done) { onRenderDone(work, done); },
                    [this] {
                        m_scheduler.otherDone();
                        pump();
                    }})
{
    m_scheduler.setFocusPage(focusPage);
    m_scheduler.setWorkers(PdfRasteriser::kRenderThreads);
    m_aheadHold.setSingleShot(true);
    connect(&m_aheadHold, &QTimer::timeout, this, &PdfRenderQueue::releaseAhead);
    if (!rasteriser)
        return;
    connect(rasteriser, &PdfRasteriser::closing, this, &PdfRenderQueue::shutDown);
    m_dispatcher.open(focusPage);
}

PdfRenderQueue::~PdfRenderQueue()
{
    shutDown();
    if (m_rasteriser)
        m_rasteriser->cache().removeDocument(m_documentId);
}

void PdfRenderQueue::shutDown()
{
    if (m_closed)
        return;
    m_closed = true;
    m_dispatcher.close();
    for (quint64 ticket : m_scheduler.clear())
        stop(ticket);
    for (const auto &cookie : std::as_const(m_cookies))
        cookie->abort();
    m_cookies.clear();
}

void PdfRenderQueue::pump()
{
    if (!m_dispatcher.canRun() || m_closed || m_state != State::Open)
        return;
    if (m_scheduler.workers() == 0) {
        failWaitingWork();
        return;
    }
    while (const auto work = m_scheduler.next())
        dispatch(*work);
    readPageTrees();
}

void PdfRenderQueue::dispatch(const PdfRenderScheduler::Work &work)
{
    if (work.kind == PdfRenderScheduler::Work::Kind::PageSize) {
        m_dispatcher.readPageSize(work);
        return;
    }
    const auto cookie = std::make_shared<PdfRenderCookie>();
    m_cookies.insert(work.ticket, cookie);
    m_dispatcher.render(work, cookie);
}

// Nothing waits: the free copies read their page trees now, so that a jump far into the book
// later does not wait for it. Not before the first page has been rendered and drawn: just after
// the opening, the page in view is asked for a moment later and needs the cores, beside the
// screen's first frames.
void PdfRenderQueue::readPageTrees()
{
    if (m_scheduler.isSuspended() || m_scheduler.hasWaitingWork()
        || m_scheduler.rendersFinished() == 0 || m_scheduler.isAheadHeld())
        return;
    for (int wanting = m_dispatcher.pool().copiesWantingPageTree();
         wanting > 0 && m_scheduler.hasFreeWorker(); --wanting) {
        m_scheduler.otherStarted();
        m_dispatcher.readPageTree();
    }
}

void PdfRenderQueue::onOpened(const PdfRenderWorker::Opened &opened)
{
    if (!opened.ok) {
        m_state = opened.locked ? State::Locked : State::Failed;
        m_errorString = opened.error;
        Q_EMIT stateChanged();
        return;
    }
    traceTiming("document open", opened.pageCount);
    m_state = State::Open;
    m_pageCount = opened.pageCount;
    if (opened.pageCount > 0)
        m_sizes.record(opened.sizedPage, opened.size);
    Q_EMIT stateChanged();
    updatePrefetch();
    pump();
}

void PdfRenderQueue::onWorkLost(const PdfRenderScheduler::Work &work, int usableCopies)
{
    // The work goes to a worker with a copy that is still good, or fails when there is none.
    m_scheduler.workLost(work);
    m_scheduler.setWorkers(usableCopies);
    pump();
}

void PdfRenderQueue::failWaitingWork()
{
    const auto [renders, pages] = m_scheduler.takeWaitingWork();
    for (const PdfRenderRequest &request : renders)
        QMetaObject::invokeMethod(
                this, [this, request] { deliver(request, QImage()); }, Qt::QueuedConnection);
    for (int page : pages)
        QMetaObject::invokeMethod(
                this, [this, page] { onPageSizeRead(page, std::nullopt); }, Qt::QueuedConnection);
}

void PdfRenderQueue::requestPageSize(int pageNumber)
{
    if (m_state != State::Open || pageNumber < 1 || pageNumber > m_pageCount
        || !m_sizes.markPending(pageNumber))
        return;
    m_scheduler.addPageSize(pageNumber);
    pump();
}

void PdfRenderQueue::onPageSize(const PdfRenderScheduler::Work &work,
                                const PdfRenderWorker::PageSize &read)
{
    if (read.lost) {
        onWorkLost(work, read.usableCopies);
        return;
    }
    m_scheduler.pageSizeDone();
    onPageSizeRead(work.pageNumber, read.size);
    pump();
}

void PdfRenderQueue::onPageSizeRead(int pageNumber, std::optional<QSizeF> size)
{
    traceTiming("page size read", pageNumber);
    const QList<PdfRenderRequest> released = m_sizes.record(pageNumber, size);
    Q_EMIT pageSizeLoaded(pageNumber);
    // The views have moved to the real size; what they still want at the provisional one goes
    // ahead now.
    for (const PdfRenderRequest &request : released) {
        if (m_wanted.contains(request))
            submit(request);
    }
    if (PdfRenderOrder::isInPrefetchWindow(pageNumber, focusPage()))
        updatePrefetch();
}

std::optional<PdfRenderRequest> PdfRenderQueue::makeRequest(int pageNumber, QSizeF pageSize,
                                                            qreal pixelRatio, bool antialias,
                                                            qreal density, QImage::Format format)
{
    return finishRequest(
            pageNumber, pdfBitmapSize(pageSize, pixelRatio * density),
            PdfPrefetchPlan::ratioProfile(pageSize, pixelRatio, antialias, density, format));
}

std::optional<PdfRenderRequest> PdfRenderQueue::makeDrawnRequest(int pageNumber, QSizeF pageSize,
                                                                 QSizeF drawnSize, bool antialias,
                                                                 qreal density,
                                                                 QImage::Format format)
{
    return finishRequest(
            pageNumber, pdfDrawnBitmapSize(drawnSize, density),
            PdfPrefetchPlan::drawnProfile(pageSize, drawnSize, antialias, density, format));
}

std::optional<PdfRenderRequest>
PdfRenderQueue::finishRequest(int pageNumber, QSize pixels, const PdfPrefetchPlan::Profile &profile)
{
    if (m_state != State::Open || pageNumber < 1 || pageNumber > m_pageCount)
        return std::nullopt;
    if (pixels.isEmpty())
        return std::nullopt;
    if (m_rasteriser)
        m_rasteriser->fitCacheToBitmap(pixels);

    // When the page in view's view changes how it derives its bitmap (the window resized, the
    // strip laid out anew), what was rendered ahead the old way goes.
    if (m_prefetch.follow(pageNumber, focusPage(), profile))
        updatePrefetch();
    const PdfRenderRequest request{pageNumber, pixels, profile.antialias, profile.format};
    if (m_sizes.isUnknown(pageNumber)) {
        // Laid out at a size that is only provisional: rendering it now would most likely be
        // thrown away once the page's own size is read.
        m_sizes.addProvisional(request);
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
    if (requester != this && request.pageNumber == focusPage())
        updatePrefetch();
    if (!isNew) {
        // A view now wants what was being rendered ahead.
        updateKind(request);
        pump();
        return;
    }
    // Waiting for the page's size: the view then asks again with the real size, or, when the
    // size is the provisional one, this request goes ahead.
    if (m_sizes.holdUntilSized(request))
        return;
    submit(request);
}

void PdfRenderQueue::submit(const PdfRenderRequest &request)
{
    m_scheduler.addRender(request, isPrefetchOnly(request));
    if (request.pageNumber == focusPage())
        stop(m_scheduler.jobToStop());
    pump();
}

bool PdfRenderQueue::isPrefetchOnly(const PdfRenderRequest &request) const
{
    const auto wanted = m_wanted.constFind(request);
    return wanted != m_wanted.cend() && wanted->size() == 1 && wanted->contains(this);
}

void PdfRenderQueue::updateKind(const PdfRenderRequest &request)
{
    m_scheduler.setPrefetchOnly(request, isPrefetchOnly(request));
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
    m_sizes.release(request);
    stop(m_scheduler.removeRender(request));
}

void PdfRenderQueue::stop(quint64 ticket)
{
    if (const auto cookie = m_cookies.value(ticket))
        cookie->abort();
}

void PdfRenderQueue::onRenderDone(const PdfRenderScheduler::Work &work,
                                  const PdfRenderWorker::Rendered &done)
{
    m_cookies.remove(work.ticket);
    if (done.lost) {
        onWorkLost(work, done.usableCopies);
        return;
    }
    // Stopped because the page went out of reach, or to make room for the page in view, or to be
    // tried once more: it waits for its turn again. Cancelled while it ran: nobody wants it.
    if (m_scheduler.renderDone(work.request, work.ticket, done.aborted, done.failure)
        == PdfRenderScheduler::Outcome::Done)
        deliver(work.request, done.image);
    else
        pump();
}

void PdfRenderQueue::deliver(const PdfRenderRequest &request, const QImage &image)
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
        if (!image.isNull() && forAView && request.pageNumber == focusPage())
            holdAheadUntilDrawn(request);
        Q_EMIT pageRendered(request, image);
    }
    if (!m_awaitingDraw)
        m_scheduler.setAheadHeld(false);
    // Rendering ahead may have been waiting for this one.
    pump();
}

void PdfRenderQueue::setFocusPage(int pageNumber)
{
    pageNumber = std::max(0, pageNumber);
    if (pageNumber == focusPage())
        return;
    traceTiming("focus page", pageNumber);
    // The reader moved on: the pages around the new one matter more than a frame of the old.
    releaseAhead();
    for (quint64 ticket : m_scheduler.setFocusPage(pageNumber))
        stop(ticket);
    stop(m_scheduler.jobToStop());
    updatePrefetch();
    pump();
}

bool PdfRenderQueue::isAskedForByAView(int pageNumber) const
{
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it) {
        if (it.key().pageNumber == pageNumber
            && std::any_of(it->cbegin(), it->cend(),
                           [this](const QObject *r) { return r != this; }))
            return true;
    }
    return false;
}

void PdfRenderQueue::holdAheadUntilDrawn(const PdfRenderRequest &request)
{
    m_awaitingDraw = request;
    m_aheadHold.start(m_aheadHoldMs);
    m_scheduler.setAheadHeld(true);
}

void PdfRenderQueue::releaseAhead()
{
    m_awaitingDraw.reset();
    m_aheadHold.stop();
    m_scheduler.setAheadHeld(false);
    pump();
}

void PdfRenderQueue::bitmapDrawnAfterFrame(const PdfRenderRequest &request)
{
    QMetaObject::invokeMethod(
            this,
            [queue = QPointer(this), request] {
                if (queue)
                    queue->bitmapDrawn(request);
            },
            Qt::QueuedConnection);
}

void PdfRenderQueue::bitmapDrawn(const PdfRenderRequest &request)
{
    if (m_awaitingDraw == request)
        releaseAhead();
}

void PdfRenderQueue::updatePrefetch()
{
    QSet<PdfRenderRequest> keep;
    if (m_state == State::Open) {
        // The page in view too until its view asks: after a jump the view is made a frame later,
        // and its bitmap must not start after the neighbours'.
        const int skip = isAskedForByAView(focusPage()) ? focusPage() : 0;
        const PdfPrefetchPlan::Pages pages = m_prefetch.plan(
                focusPage(), m_pageCount, [this](int page) { return m_sizes.size(page); }, skip);
        for (int page : pages.unsized)
            requestPageSize(page);
        for (const PdfRenderRequest &wanted : pages.requests) {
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

} // namespace sorin
