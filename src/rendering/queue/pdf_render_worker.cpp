// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_render_worker.h"

#include "timing_trace.h"

#include <algorithm>

namespace sorin {

PdfRenderWorker::Opened PdfRenderWorker::open(int focusPage)
{
    PdfDocumentPool::Claim claim = m_pool->claim(PdfDocumentPool::Purpose::AnyWork);
    if (!claim)
        return {};
    Opened opened;
    claim.document = m_pool->openCopy(&opened.error, &opened.locked);
    if (claim.document) {
        opened.ok = true;
        opened.pageCount = claim.document->pageCount();
        opened.sizedPage = std::clamp(focusPage, 1, std::max(1, opened.pageCount));
        if (opened.pageCount > 0)
            opened.size = claim.document->readPageSize(opened.sizedPage - 1);
        if (claim.document->isLost())
            claim.document.reset();
        m_pool->setPageCount(opened.pageCount);
    }
    m_pool->giveBack(std::move(claim));
    return opened;
}

PdfDocumentPool::Claim PdfRenderWorker::claimOpen(int *usable, bool fresh)
{
    PdfDocumentPool::Claim claim = m_pool->claim(fresh ? PdfDocumentPool::Purpose::FreshCopy
                                                       : PdfDocumentPool::Purpose::AnyWork);
    if (!claim) {
        *usable = m_pool->usableCopies();
        return claim;
    }
    if (fresh)
        claim.document.reset();
    if (!claim.document) {
        claim.document = m_pool->openCopy(nullptr);
        claim.sawCancel = false;
        if (!claim.document || claim.document->pageCount() != m_pool->pageCount()) {
            // The file changed since the first copy was opened: this copy is not used.
            *usable = m_pool->dropForGood(std::move(claim));
            return {};
        }
    }
    return claim;
}

PdfRenderWorker::PageSize PdfRenderWorker::pageSize(int pageNumber)
{
    PageSize read;
    PdfDocumentPool::Claim claim = claimOpen(&read.usableCopies, false);
    if (!claim) {
        read.lost = true;
        return read;
    }
    read.size = claim.document->readPageSize(pageNumber - 1);
    if (claim.document->isLost())
        claim.document.reset();
    m_pool->giveBack(std::move(claim));
    return read;
}

PdfRenderWorker::Rendered PdfRenderWorker::render(const PdfRenderRequest &request,
                                                  PdfRenderCookie *cookie, bool retrying)
{
    Rendered rendered;
    // The copy the render failed on was dropped, but another may hold as much memory of its own
    // (the pages it rendered) and fail the same way: a render tried again opens a copy for itself.
    PdfDocumentPool::Claim claim = claimOpen(&rendered.usableCopies, retrying);
    if (!claim) {
        rendered.lost = true;
        return rendered;
    }
    ++m_pool->m_rendersStarted;
    // A part of a page (a zoomed page's part in view) is traced with the part's size.
    const QSize traced = request.region.isEmpty() ? request.pixelSize : request.region.size();
    traceTiming(request.region.isEmpty() ? "render start" : "part render start", request.pageNumber,
                traced);
    rendered.image =
            claim.document->renderPage(request.pageNumber - 1, request.pixelSize, request.antialias,
                                       request.region, request.format, cookie);
    traceTiming(request.region.isEmpty() ? "render end" : "part render end", request.pageNumber,
                traced);
    // A render that ran out of memory may have failed only because other work held most of the
    // rendering library's shared limit at that moment, or because its child held what earlier
    // pages left behind; one on a copy that saw a render stopped part-way may have failed on what
    // that left behind. Neither failure need last, and either may have left the copy's state
    // incomplete: the copy is dropped, to be opened afresh (in a new child, with all its memory
    // given back). So is a copy whose child was lost (it crashed, or was killed for overrunning).
    // Whether the page is tried again is the scheduler's rule (PdfRenderScheduler::triesAgain).
    using Failure = PdfRenderScheduler::Failure;
    rendered.aborted = cookie->isAborted();
    const bool lost = claim.document->isLost();
    if (rendered.image.isNull() && !rendered.aborted) {
        rendered.failure = lost                               ? Failure::CopyLost
                           : claim.document->ranOutOfMemory() ? Failure::OutOfMemory
                           : claim.sawCancel                  ? Failure::AfterStop
                                                              : Failure::Broken;
    }
    claim.sawCancel = claim.sawCancel || rendered.aborted;
    if ((rendered.failure != Failure::None && rendered.failure != Failure::Broken) || lost) {
        claim.document.reset();
        claim.sawCancel = false;
    }
    m_pool->giveBack(std::move(claim));
    return rendered;
}

void PdfRenderWorker::readPageTree()
{
    PdfDocumentPool::Claim claim = m_pool->claim(PdfDocumentPool::Purpose::PageTree);
    if (!claim)
        return;
    claim.document->readPageTree();
    ++m_pool->m_pageTreesRead;
    if (claim.document->isLost()) {
        m_pool->giveUpPageTree();
        claim.document.reset();
    }
    m_pool->giveBack(std::move(claim));
}

} // namespace sorin
