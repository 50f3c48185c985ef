// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_render_dispatcher.h"

#include <mutex>

namespace sorin {

// Carries calls for one document from the GUI thread to a render thread and their results back.
// Each public call wraps its work in a lambda that run() starts on the thread pool; there a worker
// made for that task does the work, and post() queues the matching receiver function in the thread
// of `context`. Tasks share the document pool and this reply channel through shared pointers, so
// they can outlive the dispatcher. close() clears `context`, after which post() queues nothing.
struct PdfRenderDispatcher::Replies
{
    std::mutex mutex;
    QObject *context; ///< guarded by `mutex`; null once closed: results are dropped
    const Receiver receiver;

    Replies(QObject *c, Receiver r) : context(c), receiver(std::move(r)) { }

    // Calls `deliver(receiver)` in the thread of `context`, unless closed.
    template<typename Deliver>
    void post(Deliver deliver)
    {
        // Held until the call is queued, so close() cannot return between the null check and the
        // use of `context`.
        std::lock_guard lock(mutex);
        if (context)
            QMetaObject::invokeMethod(
                    context, [this, deliver = std::move(deliver)] { deliver(receiver); },
                    Qt::QueuedConnection);
    }
};

PdfRenderDispatcher::PdfRenderDispatcher(const QString &path,
                                         std::shared_ptr<const PdfDocumentPassword> password,
                                         int copies, QThreadPool *threads,
                                         std::shared_ptr<PdfRenderChildren> children,
                                         QObject *context, Receiver receiver)
    : m_pool(std::make_shared<PdfDocumentPool>(path, copies, std::move(children),
                                               std::move(password))),
      m_threads(threads), m_replies(std::make_shared<Replies>(context, std::move(receiver)))
{ }

PdfRenderDispatcher::~PdfRenderDispatcher()
{
    close();
    // Tasks still running hold their own pointer to the pool, so moving this one out does not pull
    // it from under them.
    if (m_threads)
        m_threads->start([pool = std::move(m_pool)] { pool->close(); });
}

void PdfRenderDispatcher::close()
{
    std::lock_guard lock(m_replies->mutex);
    m_replies->context = nullptr;
}

// Runs `work(worker, replies)` on a render thread. The posted call holds `replies` alive (the
// task keeps its shared pointer until it has posted).
template<typename Work>
void PdfRenderDispatcher::run(Work work)
{
    // The work is dropped without a reply here, so a caller that counts running work must check
    // canRun() first.
    if (!m_threads)
        return;
    m_threads->start([pool = m_pool, replies = m_replies, work = std::move(work)] {
        PdfRenderWorker worker(pool);
        work(worker, *replies);
    });
}

void PdfRenderDispatcher::open(int focusPage)
{
    run([focusPage](PdfRenderWorker &worker, Replies &replies) {
        const PdfRenderWorker::Opened opened = worker.open(focusPage);
        replies.post([opened](const Receiver &r) { r.opened(opened); });
    });
}

void PdfRenderDispatcher::readPageSize(const PdfRenderScheduler::Work &work)
{
    run([work](PdfRenderWorker &worker, Replies &replies) {
        const PdfRenderWorker::PageSize read = worker.pageSize(work.pageNumber);
        // `work` goes back with the result so that the receiver can requeue it when the copy was
        // lost.
        replies.post([work, read](const Receiver &r) { r.pageSizeRead(work, read); });
    });
}

void PdfRenderDispatcher::render(const PdfRenderScheduler::Work &work,
                                 std::shared_ptr<PdfRenderCookie> cookie)
{
    // The task shares ownership of the cookie because the queue may drop its own pointer, as on
    // shutdown, while the render still uses the raw one.
    run([work, cookie = std::move(cookie)](PdfRenderWorker &worker, Replies &replies) {
        const PdfRenderWorker::Rendered done =
                worker.render(work.request, cookie.get(), work.retrying);
        replies.post([work, done](const Receiver &r) { r.rendered(work, done); });
    });
}

void PdfRenderDispatcher::readPageTree()
{
    run([](PdfRenderWorker &worker, Replies &replies) {
        worker.readPageTree();
        // There is no result to pass, but the queue needs the call to count the worker as free
        // again.
        replies.post([](const Receiver &r) { r.pageTreeRead(); });
    });
}

} // namespace sorin
