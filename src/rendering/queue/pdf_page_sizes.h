// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QHash>
#include <QSet>
#include <QSizeF>

#include <optional>

namespace sorin {

/// The page sizes of one open document as the GUI thread knows them: read, unavailable, being
/// read, and the size a page is laid out at until its own is read. Also the bitmap requests made
/// for pages laid out at that provisional size, and of those the ones held until the real size is
/// read (rendering them now would most likely be thrown away).
///
/// Used on the GUI thread only (by PdfRenderQueue); no lock. Per-page state is kept only for the
/// pages asked for: nothing is sized by the document's page count.
class SORIN_APP_EXPORT PdfPageSizes
{
public:
    /// The size a page is given before anything is known about the document (A4 in points).
    static constexpr QSizeF kDefaultPageSize{595, 842};

    std::optional<QSizeF> size(int pageNumber) const;
    /// The size to lay a page out at: its own once read, else the last size read in this
    /// document, else kDefaultPageSize.
    QSizeF provisional(int pageNumber) const;
    bool isUnavailable(int pageNumber) const { return m_unavailable.contains(pageNumber); }
    /// Neither read nor found unavailable.
    bool isUnknown(int pageNumber) const;
    /// Starts reading the size; false when it is known, unavailable or already being read.
    bool markPending(int pageNumber);
    /// The size was read (or, as nothing, found unavailable). Gives the held requests of the
    /// page: they are no longer held, and go ahead when still wanted.
    QList<PdfRenderRequest> record(int pageNumber, std::optional<QSizeF> size);

    /// `request` was made for a page laid out at its provisional size.
    void addProvisional(const PdfRenderRequest &request) { m_provisional.insert(request); }
    /// Whether `request` is to wait for its page's size: made at the provisional size, and the
    /// size is being read. It is then held.
    bool holdUntilSized(const PdfRenderRequest &request);
    void release(const PdfRenderRequest &request) { m_held.remove(request); }
    const QSet<PdfRenderRequest> &held() const { return m_held; }

private:
    QHash<int, QSizeF> m_sizes;
    QSet<int> m_unavailable;
    QSet<int> m_pending;
    std::optional<QSizeF> m_last;
    QSet<PdfRenderRequest> m_provisional;
    QSet<PdfRenderRequest> m_held;
};

} // namespace sorin
