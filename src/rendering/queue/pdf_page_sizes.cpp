// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_page_sizes.h"

namespace sorin {

// Follows a page's size from unknown through pending to read or unavailable. markPending() begins
// a read, holdUntilSized() parks provisional requests while it runs, and record() ends it and
// hands them back.
std::optional<QSizeF> PdfPageSizes::size(int pageNumber) const
{
    const auto it = m_sizes.constFind(pageNumber);
    if (it == m_sizes.cend())
        return std::nullopt;
    return *it;
}

QSizeF PdfPageSizes::provisional(int pageNumber) const
{
    if (const auto known = size(pageNumber))
        return *known;
    // The last size recorded, whichever page it came from; an unavailable page leaves it as it
    // was.
    return m_last.value_or(kDefaultPageSize);
}

bool PdfPageSizes::isUnknown(int pageNumber) const
{
    return !m_sizes.contains(pageNumber) && !m_unavailable.contains(pageNumber);
}

bool PdfPageSizes::markPending(int pageNumber)
{
    if (!isUnknown(pageNumber) || m_pending.contains(pageNumber))
        return false;
    m_pending.insert(pageNumber);
    return true;
}

QList<PdfRenderRequest> PdfPageSizes::record(int pageNumber, std::optional<QSizeF> size)
{
    m_pending.remove(pageNumber);
    if (size) {
        m_sizes.insert(pageNumber, *size);
        m_last = size;
    } else {
        m_unavailable.insert(pageNumber);
    }
    // The views move to the real size; what they still want at the provisional one goes ahead.
    m_provisional.removeIf(
            [pageNumber](const PdfRenderRequest &r) { return r.pageNumber == pageNumber; });
    QList<PdfRenderRequest> released;
    m_held.removeIf([&](const PdfRenderRequest &r) {
        // The predicate also collects: a request of this page is copied to `released` as it leaves
        // the set.
        if (r.pageNumber != pageNumber)
            return false;
        released.append(r);
        return true;
    });
    return released;
}

bool PdfPageSizes::holdUntilSized(const PdfRenderRequest &request)
{
    // Without a pending read no record() would be due to release the request, so it is not held.
    if (!m_provisional.contains(request) || !m_pending.contains(request.pageNumber))
        return false;
    m_held.insert(request);
    return true;
}

} // namespace sorin
