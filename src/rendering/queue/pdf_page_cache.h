// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QCache>
#include <QImage>

namespace sorin {

/// Rendered page bitmaps kept for reuse, bounded in bytes; the least recently used go first.
/// Keys are (document, request): a document's bitmaps never serve another document. GUI thread.
class SORIN_APP_EXPORT PdfPageCache
{
public:
    explicit PdfPageCache(qint64 budgetBytes);

    qint64 budgetBytes() const { return m_cache.maxCost(); }
    /// A new budget; bitmaps beyond a smaller one go, least recently used first.
    void setBudgetBytes(qint64 budgetBytes) { m_cache.setMaxCost(budgetBytes); }
    qint64 usedBytes() const { return m_cache.totalCost(); }

    /// Keeps `image` unless it alone is larger than the whole budget.
    void insert(quint64 documentId, const PdfRenderRequest &request, const QImage &image);
    /// The bitmap, or a null image; a hit counts as a use.
    QImage find(quint64 documentId, const PdfRenderRequest &request);
    bool contains(quint64 documentId, const PdfRenderRequest &request) const;
    /// Drops every bitmap of a document that was closed.
    void removeDocument(quint64 documentId);

private:
    struct Key
    {
        quint64 documentId;
        PdfRenderRequest request;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.documentId, key.request);
        }
    };
    QCache<Key, QImage> m_cache;
};

} // namespace sorin
