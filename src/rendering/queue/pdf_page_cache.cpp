// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_page_cache.h"

namespace sorin {

// Holds bitmaps in a QCache with their byte size as cost, so that the budget is compared with
// bytes of pixels.
PdfPageCache::PdfPageCache(qint64 budgetBytes) : m_cache(budgetBytes) { }

void PdfPageCache::insert(quint64 documentId, const PdfRenderRequest &request, const QImage &image)
{
    if (image.isNull())
        return;
    // The cache owns this QImage and deletes it on eviction, or at once when it exceeds the
    // budget.
    m_cache.insert(Key{documentId, request}, new QImage(image), image.sizeInBytes());
}

QImage PdfPageCache::find(quint64 documentId, const PdfRenderRequest &request)
{
    const QImage *image = m_cache.object(Key{documentId, request});
    return image ? *image : QImage();
}

bool PdfPageCache::contains(quint64 documentId, const PdfRenderRequest &request) const
{
    return m_cache.contains(Key{documentId, request});
}

void PdfPageCache::removeDocument(quint64 documentId)
{
    // keys() gives a separate list, so removing entries does not disturb the loop.
    const auto keys = m_cache.keys();
    for (const Key &key : keys) {
        if (key.documentId == documentId)
            m_cache.remove(key);
    }
}

} // namespace sorin
