// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace sorin {

/// The order of one document's work: which page size to read or bitmap to render next, how many
/// workers that can keep busy, and which render to stop for the page in view.
///
/// Plain data, used on the GUI thread only (by PdfRenderQueue): no lock, no thread, no rendering
/// library. It owns the render jobs (waiting and running), the page sizes waiting to be read, the
/// page in view and the holds on work (suspended; other pages held while the page in view's new
/// bitmap waits to be drawn). A running piece of work is known by its ticket, which the worker's
/// result brings back.
class SORIN_APP_EXPORT PdfRenderScheduler
{
public:
    /// A piece of work handed to a worker.
    struct Work
    {
        enum class Kind { PageSize, Render };
        Kind kind = Kind::Render;
        quint64 ticket = 0;
        int pageNumber = 0; ///< of a page size
        PdfRenderRequest request; ///< of a render
        /// Failed once in a way that may not last: tried again on a fresh copy, alone.
        bool retrying = false;
    };
    /// Why a render ended without its bitmap, as its worker saw it.
    enum class Failure {
        None, ///< it drew, or it was stopped part-way (it waits again)
        Broken, ///< the page cannot be drawn as asked: its data, or a bitmap no copy can take
        /// Memory was short: the copy's process was refused it, or the rendering library's limit
        /// was reached (perhaps by another render's work at that moment).
        OutOfMemory,
        CopyLost, ///< the copy's child died or was killed (it crashed, or overran its time)
        /// The copy saw a render stopped part-way before, which may have left its state incomplete.
        AfterStop,
    };
    /// How many times a render that failed in a way that may not last is tried again.
    static constexpr int kTimesTriedAgain = 1;
    /// The one rule for a failed render: whether it is tried again after `failure`, having been
    /// tried again `triedAgain` times already. A broken page fails at once. Short memory, a lost
    /// copy and a copy a stopped render may have left incomplete need not last: the page is tried
    /// once more, alone and on a fresh copy (its worker drops the one it failed on), and the
    /// failure stands when that fails too.
    static bool triesAgain(Failure failure, int triedAgain);

    /// What became of a render once its worker returned.
    enum class Outcome {
        Done, ///< the result goes to the views
        Waits, ///< stopped part-way, or to be tried once more: it waits for its turn again
        Dropped, ///< nobody wants it any more (cancelled while it ran)
    };

    /// The page in view (1-based; 0 for none yet): work is served nearest it first, and work
    /// further than PdfRenderOrder::kKeepDistance waits. Gives the tickets of the running renders
    /// that went out of reach: they are to be stopped.
    QList<quint64> setFocusPage(int pageNumber);
    int focusPage() const { return m_focusPage; }

    /// How many pieces of work may run at once: the usable copies of the document.
    void setWorkers(int workers) { m_workers = workers; }
    int workers() const { return m_workers; }
    /// Holds all work that has not started.
    void setSuspended(bool suspended) { m_suspended = suspended; }
    bool isSuspended() const { return m_suspended; }
    /// Holds every page but the one in view (its new bitmap waits to be drawn).
    void setAheadHeld(bool held) { m_aheadHeld = held; }
    bool isAheadHeld() const { return m_aheadHeld; }

    /// A page size to read. Page sizes go before renders but the page in view's: a view waits for
    /// its size to lay out.
    void addPageSize(int pageNumber) { m_pageSizes.insert(pageNumber); }
    /// A bitmap to render; `prefetchOnly` when no view asks for it, only the rendering ahead.
    void addRender(const PdfRenderRequest &request, bool prefetchOnly);
    bool hasRender(const PdfRenderRequest &request) const { return m_jobs.contains(request); }
    void setPrefetchOnly(const PdfRenderRequest &request, bool prefetchOnly);
    /// Forgets the render; gives its ticket when it runs (to be stopped), else 0.
    quint64 removeRender(const PdfRenderRequest &request);
    /// Forgets all work; gives the tickets of the running renders.
    QList<quint64> clear();

    /// Takes the next piece of work, or nothing when no worker is free or no work may start.
    std::optional<Work> next();
    /// When a render of the page in view waits and every worker renders some other page: the
    /// ticket of the render of the page furthest from view, to be stopped so that the page in
    /// view takes its worker (neighbours asked for a moment before the page in view must not keep
    /// it waiting for a whole render); else 0. The render goes back to waiting.
    quint64 jobToStop();

    bool hasFreeWorker() const { return m_running < m_workers; }
    /// Other work that takes a worker (reading a page tree) started or ended.
    void otherStarted() { ++m_running; }
    void otherDone() { --m_running; }
    /// A page size read ended.
    void pageSizeDone() { --m_running; }
    /// No worker could take `work` (its copy of the document could not be used): it waits again.
    void workLost(const Work &work);
    /// A render ended. `aborted`: it was stopped part-way; `failure`: why it has no bitmap, which
    /// decides whether it is tried again (triesAgain).
    Outcome renderDone(const PdfRenderRequest &request, quint64 ticket, bool aborted,
                       Failure failure);
    /// Renders that ended, stopped ones included.
    int rendersFinished() const { return m_rendersFinished; }

    /// Whether any work waits that is not out of reach (held work included).
    bool hasWaitingWork() const;
    /// The renders waiting to start with those of `held` (waiting for their page's size) that
    /// are not out of reach, nearest the page in view first.
    QList<PdfRenderRequest> queuedRenders(const QSet<PdfRenderRequest> &held = {}) const;
    /// Takes all work that waits (no copy of the document can be opened any more): the renders
    /// and the page numbers of the sizes.
    QPair<QList<PdfRenderRequest>, QList<int>> takeWaitingWork();

private:
    struct Job
    {
        quint64 ticket = 0; ///< of the running render; 0 while it waits
        bool stopping = false; ///< asked to stop; it still runs until its worker returns
        bool prefetchOnly = false;
        int triedAgain = 0; ///< times it was tried again after a failure that need not last
    };
    using Jobs = QHash<PdfRenderRequest, Job>;

    bool isRunnable(const PdfRenderRequest &request, const Job &job) const;
    bool hasViewWork() const;
    bool hasFocusWork() const;
    bool mayStart(const PdfRenderRequest &request, const Job &job, bool viewWork,
                  bool focusWork) const;

    Jobs m_jobs;
    QSet<int> m_pageSizes;
    int m_focusPage = 0;
    int m_workers = 1;
    int m_running = 0; ///< pieces of work handed to workers and not returned
    int m_rendersFinished = 0;
    quint64 m_lastTicket = 0;
    bool m_suspended = false;
    bool m_aheadHeld = false;
};

} // namespace sorin
