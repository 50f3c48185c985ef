// SPDX-License-Identifier: AGPL-3.0-or-later
#include "probes/pdf_render_queue_probe.h"

#include "queue/pdf_render_queue.h"

namespace sorin {

// Reaches into a render queue's private scheduler, sizes and counters so that tests can hold its
// work and watch it.
void PdfRenderQueueProbe::setSuspended(bool suspended)
{
    m_queue->m_scheduler.setSuspended(suspended);
    // The pump makes the queue act on the change at once, without waiting for another request.
    m_queue->pump();
}

QList<PdfRenderRequest> PdfRenderQueueProbe::queuedRenders() const
{
    return m_queue->m_scheduler.queuedRenders(m_queue->m_sizes.held());
}

int PdfRenderQueueProbe::rendersStarted() const
{
    return m_queue->m_dispatcher.pool().m_rendersStarted;
}

int PdfRenderQueueProbe::pageTreesRead() const
{
    return m_queue->m_dispatcher.pool().m_pageTreesRead;
}

void PdfRenderQueueProbe::setAheadHoldMs(int ms)
{
    m_queue->m_aheadHoldMs = ms;
}

} // namespace sorin
