// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf_page_view.h"

#include "pdf_document_loader.h"
#include "queue/pdf_render_queue.h"

namespace sorin {

// Keeps the size of one page current for layout: a provisional size at once, the real one when the
// render queue has read it. Every change of loader, loader status or page number ends in
// refresh(), which looks up the loader's queue afresh, and sizes read later arrive through
// onPageSizeLoaded().
PdfPageView::PdfPageView(QObject *parent)
    : QObject(parent), m_document(
                               this, [this] { refresh(); },
                               [this] {
                                   Q_EMIT documentChanged();
                                   refresh();
                               }),
      m_pageSize(PdfPageSizes::kDefaultPageSize)
{ }

void PdfPageView::setDocument(PdfDocumentLoader *document)
{
    if (!m_document.setLoader(document))
        return;
    Q_EMIT documentChanged();
    refresh();
}

void PdfPageView::setPageNumber(int pageNumber)
{
    if (pageNumber == m_pageNumber)
        return;
    m_pageNumber = pageNumber;
    // Handlers of this signal still see the previous page's size; refresh() replaces it
    // afterwards.
    Q_EMIT pageNumberChanged();
    refresh();
}

void PdfPageView::refresh()
{
    PdfRenderQueue *queue = m_document.loader() ? m_document.loader()->renderQueue() : nullptr;
    // A reopened file brings a new queue under the same loader, so the connection has to move with
    // it.
    if (queue != m_queue) {
        disconnect(m_queueConnection);
        m_queue = queue;
        if (queue)
            m_queueConnection = connect(queue, &PdfRenderQueue::pageSizeLoaded, this,
                                        &PdfPageView::onPageSizeLoaded);
    }
    if (!queue) {
        show(PdfPageSizes::kDefaultPageSize, false);
        return;
    }
    if (const auto size = queue->pageSize(m_pageNumber)) {
        show(*size, true);
        return;
    }
    show(queue->provisionalPageSize(m_pageNumber), false);
    queue->requestPageSize(m_pageNumber);
}

void PdfPageView::onPageSizeLoaded(int pageNumber)
{
    // The signal reports other pages' sizes too.
    if (pageNumber != m_pageNumber)
        return;
    if (const auto size = m_queue->pageSize(pageNumber))
        show(*size, true);
}

void PdfPageView::show(QSizeF size, bool known)
{
    // `known` counts as well: a provisional 595 x 842 confirmed as the real size must still
    // signal, since sizeKnown turns true.
    if (size == m_pageSize && known == m_sizeKnown)
        return;
    m_pageSize = size;
    m_sizeKnown = known;
    Q_EMIT pageSizeChanged();
}

} // namespace sorin
