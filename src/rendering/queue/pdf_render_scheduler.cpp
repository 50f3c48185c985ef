// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_render_scheduler.h"

#include <algorithm>

namespace sorin {

QList<quint64> PdfRenderScheduler::setFocusPage(int pageNumber)
{
    m_focusPage = pageNumber;
    QList<quint64> stop;
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->ticket && !it->stopping
            && PdfRenderOrder::isOutOfReach(it.key().pageNumber, pageNumber)) {
            it->stopping = true;
            stop.append(it->ticket);
        }
    }
    return stop;
}

void PdfRenderScheduler::addRender(const PdfRenderRequest &request, bool prefetchOnly)
{
    Job &job = m_jobs[request];
    job.prefetchOnly = prefetchOnly;
}

void PdfRenderScheduler::setPrefetchOnly(const PdfRenderRequest &request, bool prefetchOnly)
{
    const auto job = m_jobs.find(request);
    if (job != m_jobs.end())
        job->prefetchOnly = prefetchOnly;
}

quint64 PdfRenderScheduler::removeRender(const PdfRenderRequest &request)
{
    return m_jobs.take(request).ticket;
}

QList<quint64> PdfRenderScheduler::clear()
{
    QList<quint64> running;
    for (const Job &job : std::as_const(m_jobs)) {
        if (job.ticket)
            running.append(job.ticket);
    }
    m_jobs.clear();
    m_pageSizes.clear();
    return running;
}

bool PdfRenderScheduler::isRunnable(const PdfRenderRequest &request, const Job &job) const
{
    return !job.ticket && !PdfRenderOrder::isOutOfReach(request.pageNumber, m_focusPage);
}

// Whether a view's render is running or waiting to.
bool PdfRenderScheduler::hasViewWork() const
{
    return std::any_of(m_jobs.keyValueBegin(), m_jobs.keyValueEnd(), [this](auto entry) {
        return !entry.second.prefetchOnly
               && (entry.second.ticket || isRunnable(entry.first, entry.second));
    });
}

// Whether a render of the page in view runs or waits to. Every other page then waits, views of
// the neighbours included: on two cores that the interface shares, a neighbour rendered beside it
// slows the page the reader looks at (the first page after opening a book took several times as
// long beside page 2 as alone).
bool PdfRenderScheduler::hasFocusWork() const
{
    return m_focusPage > 0
           && std::any_of(m_jobs.keyValueBegin(), m_jobs.keyValueEnd(), [this](auto entry) {
                  return entry.first.pageNumber == m_focusPage
                         && (entry.second.ticket || isRunnable(entry.first, entry.second));
              });
}

// Rendering ahead waits while a view has work, and every other page while the page in view
// renders and while its new bitmap waits to be drawn: on two cores, with the interface drawing its
// own frames, the page the reader looks at gets a core to itself, and so does the frame that shows
// it. A render tried once more waits until nothing else of this document holds memory.
bool PdfRenderScheduler::mayStart(const PdfRenderRequest &request, const Job &job, bool viewWork,
                                  bool focusWork) const
{
    return isRunnable(request, job) && !(job.prefetchOnly && viewWork)
           && !((focusWork || m_aheadHeld) && request.pageNumber != m_focusPage)
           && !(job.triedAgain > 0 && m_running > 0);
}

std::optional<PdfRenderScheduler::Work> PdfRenderScheduler::next()
{
    if (m_suspended || !hasFreeWorker())
        return std::nullopt;
    auto best = m_jobs.end();
    qint64 bestRank = 0;
    const bool viewWork = hasViewWork();
    const bool focusWork = hasFocusWork();
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (!mayStart(it.key(), it.value(), viewWork, focusWork))
            continue;
        const qint64 rank = PdfRenderOrder::rank(it.key().pageNumber, m_focusPage);
        if (best == m_jobs.end() || rank < bestRank) {
            best = it;
            bestRank = rank;
        }
    }
    // Page sizes go before bitmaps, so that the views lay their pages out, but after the page in
    // view: reading a size may be a round trip to a busy render child, and the page the reader
    // waits for would wait for every neighbour's.
    const bool focusFirst = best != m_jobs.end() && best.key().pageNumber == m_focusPage;
    if (!m_pageSizes.isEmpty() && !focusFirst) {
        const int page =
                *std::min_element(m_pageSizes.cbegin(), m_pageSizes.cend(), [this](int a, int b) {
                    return PdfRenderOrder::rank(a, m_focusPage)
                           < PdfRenderOrder::rank(b, m_focusPage);
                });
        m_pageSizes.remove(page);
        ++m_running;
        return Work{Work::Kind::PageSize, 0, page, {}, false};
    }
    if (best == m_jobs.end())
        return std::nullopt;
    best->ticket = ++m_lastTicket;
    best->stopping = false;
    ++m_running;
    return Work{Work::Kind::Render, best->ticket, 0, best.key(), best->triedAgain > 0};
}

quint64 PdfRenderScheduler::jobToStop()
{
    if (m_focusPage <= 0)
        return 0;
    bool focusWaits = false;
    int rendering = 0;
    auto furthest = m_jobs.end();
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        const bool isFocus = it.key().pageNumber == m_focusPage;
        if (it->ticket) {
            if (isFocus)
                return 0; // already being rendered
            ++rendering;
            if (!it->stopping
                && (furthest == m_jobs.end()
                    || PdfRenderOrder::rank(it.key().pageNumber, m_focusPage)
                               > PdfRenderOrder::rank(furthest.key().pageNumber, m_focusPage)))
                furthest = it;
        } else if (isFocus && isRunnable(it.key(), it.value())) {
            focusWaits = true;
        }
    }
    if (!focusWaits || rendering < m_workers || furthest == m_jobs.end())
        return 0;
    furthest->stopping = true;
    return furthest->ticket;
}

void PdfRenderScheduler::workLost(const Work &work)
{
    --m_running;
    if (work.kind == Work::Kind::PageSize) {
        m_pageSizes.insert(work.pageNumber);
        return;
    }
    const auto job = m_jobs.find(work.request);
    if (job != m_jobs.end() && job->ticket == work.ticket) {
        job->ticket = 0;
        job->stopping = false;
    }
}

bool PdfRenderScheduler::triesAgain(Failure failure, int triedAgain)
{
    switch (failure) {
    case Failure::None:
    case Failure::Broken:
        return false;
    case Failure::OutOfMemory:
    case Failure::CopyLost:
    case Failure::AfterStop:
        return triedAgain < kTimesTriedAgain;
    }
    return false;
}

PdfRenderScheduler::Outcome PdfRenderScheduler::renderDone(const PdfRenderRequest &request,
                                                           quint64 ticket, bool aborted,
                                                           Failure failure)
{
    --m_running;
    ++m_rendersFinished;
    const auto job = m_jobs.find(request);
    if (job == m_jobs.end() || job->ticket != ticket)
        return Outcome::Dropped;
    const bool again = !aborted && triesAgain(failure, job->triedAgain);
    if (again || aborted) {
        job->triedAgain += again ? 1 : 0;
        job->ticket = 0;
        job->stopping = false;
        return Outcome::Waits;
    }
    m_jobs.erase(job);
    return Outcome::Done;
}

bool PdfRenderScheduler::hasWaitingWork() const
{
    if (!m_pageSizes.isEmpty())
        return true;
    return std::any_of(m_jobs.keyValueBegin(), m_jobs.keyValueEnd(),
                       [this](auto entry) { return isRunnable(entry.first, entry.second); });
}

QList<PdfRenderRequest> PdfRenderScheduler::queuedRenders(const QSet<PdfRenderRequest> &held) const
{
    QList<PdfRenderRequest> queued;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        if (isRunnable(it.key(), it.value()))
            queued.append(it.key());
    }
    for (const PdfRenderRequest &request : held) {
        if (!PdfRenderOrder::isOutOfReach(request.pageNumber, m_focusPage))
            queued.append(request);
    }
    std::sort(queued.begin(), queued.end(), [focus = m_focusPage](const auto &a, const auto &b) {
        return PdfRenderOrder::rank(a.pageNumber, focus)
               < PdfRenderOrder::rank(b.pageNumber, focus);
    });
    return queued;
}

QPair<QList<PdfRenderRequest>, QList<int>> PdfRenderScheduler::takeWaitingWork()
{
    QList<PdfRenderRequest> renders;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->ticket) {
            ++it;
            continue;
        }
        renders.append(it.key());
        it = m_jobs.erase(it);
    }
    const QList<int> sizes(m_pageSizes.cbegin(), m_pageSizes.cend());
    m_pageSizes.clear();
    return {renders, sizes};
}

} // namespace sorin
