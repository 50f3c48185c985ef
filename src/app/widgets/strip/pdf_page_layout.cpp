// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/pdf_page_layout.h"

namespace sorin {

// Fits one page of the strip and passes the result to the shared display state. A new display,
// page size or page number ends in relayout(), which does nothing until the component is complete
// and both the page and the display have a size. The stored layout then feeds the read-only
// properties, and pageFitted() hands it back to the display.
void PdfPageLayout::setDisplay(PdfDisplayState *display)
{
    if (display == m_display)
        return;
    // The old display must no longer trigger relayouts of this page.
    if (m_display)
        m_display->disconnect(this);
    m_display = display;
    if (display) {
        connect(display, &PdfDisplayState::layoutChanged, this, [this] { relayout(); });
        connect(display, &PdfDisplayState::itemExtentChanged, this, [this] { relayout(false); });
        // A focus change alone alters no geometry, so the stored layout is sent again, but only
        // once a real one exists.
        connect(display, &PdfDisplayState::focusedPageChanged, this, [this] {
            if (m_laidOut)
                m_display->pageFitted(m_layout, m_pageNumber, m_page);
        });
    }
    Q_EMIT displayChanged();
    relayout();
}

void PdfPageLayout::setPageSize(QSizeF size)
{
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    Q_EMIT pageSizeChanged();
    relayout();
}

void PdfPageLayout::setPageNumber(qint64 page)
{
    if (page == m_pageNumber)
        return;
    m_pageNumber = page;
    Q_EMIT pageNumberChanged();
    relayout();
}

void PdfPageLayout::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void PdfPageLayout::componentComplete()
{
    m_complete = true;
    relayout();
}

void PdfPageLayout::relayout(bool measure)
{
    // A strip that is leaving its window (W x H gone to 0) measures nothing.
    if (!m_complete || !m_display || m_pageSize.isEmpty() || !m_display->hasSize())
        return;
    m_layout = m_display->layoutPage(m_pageSize, m_display->itemExtent());
    m_laidOut = true;
    Q_EMIT layoutChanged();
    if (measure)
        m_display->pageFitted(m_layout, m_pageNumber, m_page);
}

} // namespace sorin
