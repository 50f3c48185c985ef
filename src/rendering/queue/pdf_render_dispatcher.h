// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_document_pool.h"
#include "queue/pdf_render_scheduler.h"
#include "queue/pdf_render_worker.h"
#include "sorin_app_export.h"

#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace sorin {

/// Hands one document's work to the render threads, one piece at a time, and brings each result
/// back to the GUI thread: the line between the render queue, which decides what runs, and the
/// workers, which run it on the pool of copies of the document.
///
/// Made and called on the GUI thread. The results come back as queued calls to the receiver's
/// functions, in the thread of `context`; none comes once the dispatcher has closed. A mutex
/// guards only whether it has closed; nothing slow runs under it.
class SORIN_APP_EXPORT PdfRenderDispatcher
{
public:
    /// What to call on the GUI thread when a piece of work is done.
    struct Receiver
    {
        std::function<void(const PdfRenderWorker::Opened &)> opened;
        std::function<void(const PdfRenderScheduler::Work &, const PdfRenderWorker::PageSize &)>
                pageSizeRead;
        std::function<void(const PdfRenderScheduler::Work &, const PdfRenderWorker::Rendered &)>
                rendered;
        std::function<void()> pageTreeRead;
    };

    /// Work on `copies` copies of the document at `path`, opened with `password` (null: none),
    /// on the threads of `threads`; each copy in a render child of `children`, or in this
    /// process without them.
    PdfRenderDispatcher(const QString &path, std::shared_ptr<const PdfDocumentPassword> password,
                        int copies, QThreadPool *threads,
                        std::shared_ptr<PdfRenderChildren> children, QObject *context,
                        Receiver receiver);
    /// Closes (see close); the copies that no thread holds are dropped on a render thread, as
    /// the GUI thread never calls the rendering library.
    ~PdfRenderDispatcher();
    PdfRenderDispatcher(const PdfRenderDispatcher &) = delete;
    PdfRenderDispatcher &operator=(const PdfRenderDispatcher &) = delete;

    /// Whether work can be handed out (the threads are there).
    bool canRun() const { return !m_threads.isNull(); }
    void open(int focusPage);
    void readPageSize(const PdfRenderScheduler::Work &work);
    void render(const PdfRenderScheduler::Work &work, std::shared_ptr<PdfRenderCookie> cookie);
    void readPageTree();
    /// Drops the results of work still running, and gives no more.
    void close();

    /// The pool of copies (for the counts of what the workers did, and of copies wanting their
    /// page tree).
    const PdfDocumentPool &pool() const { return *m_pool; }

private:
    struct Replies;
    template<typename Work>
    void run(Work work);

    std::shared_ptr<PdfDocumentPool> m_pool;
    QPointer<QThreadPool> m_threads;
    std::shared_ptr<Replies> m_replies;
};

} // namespace sorin
