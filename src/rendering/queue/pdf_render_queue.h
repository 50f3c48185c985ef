// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_page_sizes.h"
#include "queue/pdf_prefetch_plan.h"
#include "queue/pdf_render_dispatcher.h"
#include "queue/pdf_render_request.h"
#include "queue/pdf_render_scheduler.h"
#include "queue/pdf_render_worker.h"
#include "sorin_app_export.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace sorin {

class PdfDocumentPassword;
class PdfRasteriser;

/// The render queue of one open document: opens it, reads page sizes and renders page bitmaps on
/// the rasteriser's threads, each thread with its own copy of the document.
///
/// The GUI-thread front of the rendering: it owns the signals, the requesters of each bitmap and
/// the parts below, all on the GUI thread except the pool of copies, which the render threads
/// share (PdfDocumentPool, with its own lock). It never calls the rendering library: it hands one
/// piece of work at a time to a render thread (PdfRenderWorker) and takes the result back as a
/// queued call. Work is served nearest the page in view first (PdfRenderScheduler), identical
/// bitmap requests are merged, work nobody wants any more is cancelled, work for pages out of
/// reach waits, every other page waits while the page in view renders, and the neighbours of the
/// page in view are rendered ahead when no view's work waits (PdfPrefetchPlan).
class SORIN_APP_EXPORT PdfRenderQueue : public QObject
{
    Q_OBJECT
public:
    /// Locked: the document could not be opened for want of its password (none was given, or
    /// not the right one); errorString() says which.
    enum class State { Opening, Open, Failed, Locked };

    /// Starts opening `path` on the rasteriser's threads, with `focusPage` as the page in view
    /// (see setFocusPage): its size is read with the opening. Every copy of the document is
    /// opened with `password` (the book's, when it is locked by one; null for none).
    PdfRenderQueue(const QString &path, PdfRasteriser *rasteriser, QObject *parent = nullptr,
                   int focusPage = 0,
                   std::shared_ptr<const PdfDocumentPassword> password = nullptr);
    /// Closes the document: all work stops, the threads drop their copies of it when they finish
    /// what they are doing, and its bitmaps leave the cache. Does not wait for the threads.
    ~PdfRenderQueue() override;

    /// Unique for every queue made in this process; keys the page cache.
    quint64 documentId() const { return m_documentId; }
    QString path() const { return m_path; }
    State state() const { return m_state; }
    int pageCount() const { return m_pageCount; }
    QString errorString() const { return m_errorString; }

    /// The size of a page in points, once it has been read.
    std::optional<QSizeF> pageSize(int pageNumber) const { return m_sizes.size(pageNumber); }
    /// Whether the page's size could not be read (the page cannot be loaded or has no usable
    /// size); it is not asked for again.
    bool isPageSizeUnavailable(int pageNumber) const { return m_sizes.isUnavailable(pageNumber); }
    /// The size to lay a page out at (PdfPageSizes::provisional).
    QSizeF provisionalPageSize(int pageNumber) const { return m_sizes.provisional(pageNumber); }
    /// Reads the page's size unless it is known, unavailable, already asked for or not a page of
    /// the open document; `pageSizeLoaded` follows.
    void requestPageSize(int pageNumber);

    /// The bitmap request for showing page `pageNumber` laid out at `pageSize` points with
    /// `pixelRatio` pixels per point (see pdfBitmapSize), or nothing when there is nothing to
    /// render: the document is not open, there is no such page, or the bitmap would be empty.
    /// The queue remembers how views derive their bitmaps so that prefetching asks for the same.
    /// `density` is the device pixels per logical pixel of the view's window: the bitmap has that
    /// many times the pixels in each direction, so that it stays sharp on a high-density screen.
    /// `format` is the pixel format the bitmap is delivered in (see PdfRenderRequest::format).
    std::optional<PdfRenderRequest> makeRequest(int pageNumber, QSizeF pageSize, qreal pixelRatio,
                                                bool antialias, qreal density = 1,
                                                QImage::Format format = QImage::Format_Invalid);
    /// The same for page `pageNumber` of `pageSize` points drawn unzoomed at `drawnSize` logical
    /// pixels: its bitmap is pdfDrawnBitmapSize(drawnSize, density). Pages rendered ahead are
    /// drawn at the same size when theirs is the same, else in proportion to their size.
    std::optional<PdfRenderRequest> makeDrawnRequest(int pageNumber, QSizeF pageSize,
                                                     QSizeF drawnSize, bool antialias,
                                                     qreal density, QImage::Format format);
    /// The cached bitmap for `request`, or a null image.
    QImage cachedBitmap(const PdfRenderRequest &request) const;
    /// Whether rendering `request` failed; it is not tried again. A render that ran out of memory,
    /// or failed on a copy of the document that had a render stopped part-way, is first tried once
    /// more on a freshly opened copy, while no other work of this document runs.
    bool hasFailed(const PdfRenderRequest &request) const { return m_failed.contains(request); }
    /// `requester` wants `request` rendered; `pageRendered` follows. Requests of several
    /// requesters for the same bitmap are one piece of work.
    void request(const PdfRenderRequest &request, const QObject *requester);
    /// `requester` no longer wants `request`; the work is cancelled when nobody else does.
    void release(const PdfRenderRequest &request, const QObject *requester);

    /// The page in view (1-based; 0 for none yet), which orders and limits the work.
    int focusPage() const { return m_scheduler.focusPage(); }
    void setFocusPage(int pageNumber);

    /// The file at the document's path has changed: no more work runs (the page sizes and bitmaps
    /// asked for from now on never come) and the results of the work under way are dropped, so
    /// that nothing more is read from a file that may now be cut short or another's. The bitmaps
    /// drawn before stay in the cache for the views that show them. It cannot be undone: the
    /// document is opened again in a new queue.
    void stopForChangedFile() { shutDown(); }

    /// The longest that other pages wait for the page in view's new bitmap to be drawn.
    static constexpr int kAheadHoldMs = 100;
    /// A view drew the bitmap of `request` (its texture was made for a frame). When that is the
    /// page in view's new bitmap, the other pages' renders resume.
    void bitmapDrawn(const PdfRenderRequest &request);
    /// bitmapDrawn, once the frame under way is done: a view tells it from the scene graph's sync,
    /// which may run on the scene graph's render thread while the GUI thread waits.
    void bitmapDrawnAfterFrame(const PdfRenderRequest &request);

Q_SIGNALS:
    /// The document opened (`state()` Open) or could not be opened (Failed or Locked,
    /// `errorString()`).
    void stateChanged();
    /// A page size requested with `requestPageSize` was read, or found unavailable.
    void pageSizeLoaded(int pageNumber);
    /// A requested bitmap is ready; a null `image` means the page could not be rendered.
    void pageRendered(const sorin::PdfRenderRequest &request, const QImage &image);

private:
    /// The tests' and benchmarks' view into the queue
    /// (tests/support/probes/pdf_render_queue_probe.h): holding the work, the order it waits in,
    /// and what the render threads have done.
    friend class PdfRenderQueueProbe;

    void pump();
    void dispatch(const PdfRenderScheduler::Work &work);
    void readPageTrees();
    void onOpened(const PdfRenderWorker::Opened &opened);
    void onPageSize(const PdfRenderScheduler::Work &work, const PdfRenderWorker::PageSize &read);
    void onPageSizeRead(int pageNumber, std::optional<QSizeF> size);
    void onRenderDone(const PdfRenderScheduler::Work &work, const PdfRenderWorker::Rendered &done);
    void onWorkLost(const PdfRenderScheduler::Work &work, int usableCopies);
    /// The bitmap of `request` (null: it could not be rendered) goes to its requesters.
    void deliver(const PdfRenderRequest &request, const QImage &image);
    /// No copy of the document can be opened any more (a copy was dropped after a failure and the
    /// file has changed or gone since): all work that waits ends as failed.
    void failWaitingWork();
    std::optional<PdfRenderRequest> finishRequest(int pageNumber, QSize pixels,
                                                  const PdfPrefetchPlan::Profile &profile);
    void submit(const PdfRenderRequest &request);
    bool isPrefetchOnly(const PdfRenderRequest &request) const;
    void updateKind(const PdfRenderRequest &request);
    void cancel(const PdfRenderRequest &request);
    /// Stops the running render of `ticket` (0: none) part-way.
    void stop(quint64 ticket);
    void updatePrefetch();
    /// The page in view's new bitmap goes to its view: other pages wait until the view draws it
    /// (bitmapDrawn), the page in view changes, or kAheadHoldMs pass, so that the frame showing
    /// it does not share the two cores with renders of pages not in view.
    void holdAheadUntilDrawn(const PdfRenderRequest &request);
    void releaseAhead();
    bool isAskedForByAView(int pageNumber) const;
    void shutDown();

    const quint64 m_documentId;
    const QString m_path;
    QPointer<PdfRasteriser> m_rasteriser;
    PdfRenderDispatcher m_dispatcher;
    bool m_closed = false;

    State m_state = State::Opening;
    int m_pageCount = 0;
    QString m_errorString;

    PdfRenderScheduler m_scheduler;
    PdfPageSizes m_sizes;
    PdfPrefetchPlan m_prefetch;
    /// The cookies of the renders running on the render threads, by their scheduler's ticket.
    QHash<quint64, std::shared_ptr<PdfRenderCookie>> m_cookies;

    QHash<PdfRenderRequest, QSet<const QObject *>> m_wanted;
    QSet<PdfRenderRequest> m_prefetched;
    QSet<PdfRenderRequest> m_failed;
    std::optional<PdfRenderRequest> m_awaitingDraw; ///< see holdAheadUntilDrawn
    QTimer m_aheadHold;
    int m_aheadHoldMs = kAheadHoldMs;
};

} // namespace sorin
