// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf/pdf_texture.h"

#include "pdf/pdf_document_loader.h"
#include "pdf/pdf_render_queue.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

namespace sorin {

PdfTexture::PdfTexture(QQuickItem *parent)
    : QQuickItem(parent),
      m_document(this, [this] { refresh(); },
                 [this] {
                     Q_EMIT documentChanged();
                     refresh();
                 })
{
    setFlag(ItemHasContents);
    setAntialiasing(true);
    connect(this, &QQuickItem::antialiasingChanged, this, &PdfTexture::refresh);
}

PdfTexture::~PdfTexture()
{
    releaseRequest();
}

void PdfTexture::setDocument(PdfDocumentLoader *document)
{
    if (!m_document.setLoader(document))
        return;
    Q_EMIT documentChanged();
    refresh();
}

void PdfTexture::setPageNumber(int pageNumber)
{
    if (pageNumber == m_pageNumber)
        return;
    m_pageNumber = pageNumber;
    Q_EMIT pageNumberChanged();
    refresh();
}

void PdfTexture::setPageSize(QSizeF pageSize)
{
    // Exact comparison: the bitmap size follows every change, however small.
    if (pageSize.width() == m_pageSize.width() && pageSize.height() == m_pageSize.height())
        return;
    m_pageSize = pageSize;
    Q_EMIT pageSizeChanged();
    refresh();
}

void PdfTexture::setPixelRatio(qreal pixelRatio)
{
    if (pixelRatio == m_pixelRatio)
        return;
    m_pixelRatio = pixelRatio;
    Q_EMIT pixelRatioChanged();
    refresh();
}

void PdfTexture::componentComplete()
{
    QQuickItem::componentComplete();
    refresh();
}

void PdfTexture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A new window, or the window moved to a screen of another density: a bitmap of another size.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

void PdfTexture::refresh()
{
    if (!isComponentComplete())
        return;
    PdfRenderQueue *queue = m_document.loader() ? m_document.loader()->renderQueue() : nullptr;
    std::optional<PdfRenderRequest> request;
    if (queue && m_document.loader()->status() == PdfDocumentLoader::Ready) {
        // The bitmap follows the window's device pixels, so that a page stays sharp on a screen
        // of device pixel ratio 2 instead of being stretched from a bitmap of its logical size.
        const qreal density = window() ? window()->effectiveDevicePixelRatio() : 1;
        request = queue->makeRequest(m_pageNumber, m_pageSize, m_pixelRatio, antialiasing(),
                                     density);
    }
    if (queue == m_queue && request == m_request)
        return;

    releaseRequest();
    if (queue != m_queue) {
        disconnect(m_queueConnection);
        m_queue = queue;
        if (queue)
            m_queueConnection = connect(queue, &PdfRenderQueue::pageRendered, this,
                                        &PdfTexture::onPageRendered);
    }
    m_request = request;
    if (!request) {
        show(QImage());
        return;
    }
    const QImage cached = queue->cachedBitmap(*request);
    show(cached);
    if (cached.isNull() && !queue->hasFailed(*request)) {
        queue->request(*request, this);
        m_requestPending = true;
    }
}

void PdfTexture::onPageRendered(const PdfRenderRequest &request, const QImage &image)
{
    if (!m_requestPending || request != m_request)
        return;
    m_requestPending = false;
    show(image);
}

void PdfTexture::releaseRequest()
{
    if (m_requestPending && m_queue)
        m_queue->release(*m_request, this);
    m_requestPending = false;
}

void PdfTexture::show(const QImage &image)
{
    const bool wasReady = isReady();
    m_image = image;
    m_textureDirty = true;
    update();
    if (isReady() != wasReady)
        Q_EMIT readyChanged();
}

QSGNode *PdfTexture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QRectF rect = boundingRect();
    if (m_image.isNull()) {
        auto *placeholder = dynamic_cast<QSGRectangleNode *>(oldNode);
        if (!placeholder) {
            delete oldNode;
            placeholder = window()->createRectangleNode();
            placeholder->setColor(QColor::fromRgba(kPlaceholderColor));
        }
        placeholder->setRect(rect);
        return placeholder;
    }

    auto *node = dynamic_cast<QSGImageNode *>(oldNode);
    if (!node || m_textureDirty) {
        // Turning a page makes the page that comes into the prefetch window, its bitmap often
        // already cached: converting that bitmap for the scene graph takes 15-40 ms here, which
        // would hold back the frame that shows the turn. A page outside the window is not seen
        // either way, so it takes its texture in the next frame.
        const QRectF windowRect(QPointF(), window()->size());
        if (!m_uploadDeferred && !mapRectToScene(rect).intersects(windowRect)) {
            m_uploadDeferred = true;
            QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection);
            return oldNode;
        }
        m_uploadDeferred = false;
        // A new bitmap gets a new node, which owns its texture; the old node takes the old
        // texture with it.
        delete oldNode;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
        node->setFiltering(QSGTexture::Linear);
        m_textureDirty = false;
    }
    node->setRect(rect);
    return node;
}

} // namespace sorin
