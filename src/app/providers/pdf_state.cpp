// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/pdf_state.h"

namespace sorin {

// Builds the immutable reader records and publishes them through one notifier. Each setter copies
// the current record with one field replaced, so two setters in a row make two records: from page
// 1 of 1, setTotalPage(12) gives 1 of 12, then setCurrentPage(5) gives 5 of 12.
PdfStateRef PdfState::initial()
{
    return std::make_shared<const PdfState>(1, 1, false, unmeasuredWidth, 0.0);
}

PdfState::PdfState(qint64 currentPage, qint64 totalPages, bool isZooming, double scaledPageWidth,
                   double horizontalPadding)
    : m_currentPage(currentPage), m_totalPages(totalPages), m_isZooming(isZooming),
      m_scaledPageWidth(scaledPageWidth), m_horizontalPadding(horizontalPadding)
{ }

PdfStateRef PdfState::copyWith(const Changes &changes) const
{
    // Only an empty optional keeps the old value: isZooming = false or a padding of 0.0 is a real
    // change and replaces it.
    return std::make_shared<const PdfState>(
            changes.currentPage.value_or(m_currentPage), changes.totalPages.value_or(m_totalPages),
            changes.isZooming.value_or(m_isZooming),
            changes.scaledPageWidth.value_or(m_scaledPageWidth),
            changes.horizontalPadding.value_or(m_horizontalPadding));
}

PdfNotifier::PdfNotifier() : StateNotifier<PdfState>(PdfState::initial()) { }

void PdfNotifier::setCurrentPage(qint64 page)
{
    // Not compared with the current page first: setting the same page again still publishes a new
    // record.
    publish(value()->copyWith({.currentPage = page}));
}

void PdfNotifier::setTotalPage(qint64 count)
{
    publish(value()->copyWith({.totalPages = count}));
}

void PdfNotifier::setIsZooming(bool zooming)
{
    publish(value()->copyWith({.isZooming = zooming}));
}

void PdfNotifier::setScaledPageWidth(double width)
{
    if (width != value()->scaledPageWidth())
        publish(value()->copyWith({.scaledPageWidth = width}));
}

void PdfNotifier::setHorizontalPadding(double padding)
{
    // Starting from the initial 0.0, setting 0.0 publishes nothing and 24.0 publishes once,
    // however often it is repeated.
    if (padding != value()->horizontalPadding())
        publish(value()->copyWith({.horizontalPadding = padding}));
}

const Provider<PdfNotifier> pdfStateProvider{
        [](ProviderContainer &) { return std::make_unique<PdfNotifier>(); }};

} // namespace sorin
