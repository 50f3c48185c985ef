// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf_zoomed_part.h"

#include "queue/pdf_render_queue.h"
#include "timing_trace.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTimer>
#include <QTransform>

namespace sorin {

std::optional<PdfZoomedPart::Part> PdfZoomedPart::partFor(const PdfRenderRequest &page,
                                                          QSizeF itemSize, const QMatrix4x4 &zoom,
                                                          qreal density)
{
    // The zoom scales all axes alike (see TransformController): its first entry is the scale.
    const std::optional<PdfZoomDetail> detail =
            pdfZoomDetail(itemSize, zoom(0, 0), QPointF(zoom(0, 3), zoom(1, 3)), density);
    if (!detail)
        return std::nullopt;
    Part part{page, detail->itemRect};
    part.request.pixelSize = detail->pixelSize;
    part.request.region = detail->region;
    return part;
}

PdfZoomedPart::PdfZoomedPart(QQuickItem *item) : m_item(item)
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, &PdfZoomedPart::refresh);
}

PdfZoomedPart::~PdfZoomedPart()
{
    // Only let go of the render: the item that drew the part is going too.
    disconnect(m_viewWatch);
    if (m_pending && m_queue && m_request)
        m_queue->release(*m_request, this);
}

void PdfZoomedPart::setZoom(const QMatrix4x4 &zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
    drop();
    schedule();
}

void PdfZoomedPart::setSettled(bool settled)
{
    if (settled == m_settled)
        return;
    m_settled = settled;
    Q_EMIT settledChanged();
    // A zoom waiting to settle that now has: its part goes at once.
    if (settled && m_settle->isActive())
        schedule();
}

void PdfZoomedPart::setPage(PdfRenderQueue *queue, const std::optional<PdfRenderRequest> &page)
{
    // Released from the queue it was asked of, before that changes.
    drop();
    m_queue = queue;
    m_page = page;
    schedule();
}

void PdfZoomedPart::schedule()
{
    m_settle->start(m_settled ? 0 : kSettleMs);
}

bool PdfZoomedPart::boxShows() const
{
    const QQuickWindow *shownIn = m_item->window();
    if (!shownIn)
        return true;
    if (!m_item->isVisible())
        return false;
    // The zoom is drawn within the item's own unzoomed box (the page's viewport).
    const QQuickItem *parent = m_item->parentItem();
    const QRectF box(m_item->position(), m_item->size());
    QRectF shown = parent ? parent->mapRectToScene(box) : box;
    shown &= QRectF(QPointF(), shownIn->size());
    for (; parent && !shown.isEmpty(); parent = parent->parentItem()) {
        if (parent->clip())
            shown &= parent->mapRectToScene(parent->boundingRect());
    }
    // Pages side by side at fractional places overlap the edge of the view by a fraction of a
    // pixel: that shows nothing.
    return shown.width() >= 1 && shown.height() >= 1;
}

void PdfZoomedPart::watchForView()
{
    if (m_viewWatch || !m_item->window())
        return;
    // Every frame, while the page waits beside the view (the strip scrolling it in moves it
    // frame by frame): the part does not depend on where the page is, only on the zoom.
    m_viewWatch = connect(m_item->window(), &QQuickWindow::afterAnimating, this, [this] {
        if (!boxShows())
            return;
        disconnect(m_viewWatch);
        refresh();
    });
}

void PdfZoomedPart::drop()
{
    disconnect(m_viewWatch);
    if (m_pending && m_queue && m_request)
        m_queue->release(*m_request, this);
    m_pending = false;
    m_request.reset();
    show(QImage(), QRectF());
}

void PdfZoomedPart::show(const QImage &image, QRectF itemRect)
{
    const bool wasShown = isShown();
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    m_itemRect = itemRect;
    m_dirty = true;
    m_item->update();
    if (isShown() != wasShown)
        Q_EMIT shownChanged();
}

void PdfZoomedPart::refresh()
{
    // The part goes over the page's own bitmap, and renders beside it when that is still on its
    // way (a page just made, or resized; a zoom keeps the page's bitmap).
    if (!m_queue || !m_page) {
        drop();
        return;
    }
    const QQuickWindow *shownIn = m_item->window();
    const qreal density = shownIn ? shownIn->effectiveDevicePixelRatio() : 1;
    const std::optional<Part> part = partFor(*m_page, m_item->size(), m_zoom, density);
    const std::optional<PdfRenderRequest> request =
            part ? std::optional(part->request) : std::nullopt;
    if (request == m_request)
        return;
    drop();
    if (!part)
        return;
    // A page beside the view (the strip's neighbours share the zoom) waits until it shows, so
    // that the page in view takes a render thread at once.
    if (!boxShows()) {
        watchForView();
        return;
    }
    m_request = request;
    const QImage cached = m_queue->cachedBitmap(part->request);
    if (!cached.isNull()) {
        show(cached, part->itemRect);
    } else if (!m_queue->hasFailed(part->request)) {
        traceTiming("part asked", part->request.pageNumber, part->request.region.size());
        m_queue->request(part->request, this);
        m_pending = true;
    }
}

bool PdfZoomedPart::take(const PdfRenderRequest &request, const QImage &image)
{
    if (!m_pending || request != m_request)
        return false;
    m_pending = false;
    traceTiming("part delivered", request.pageNumber, image.size());
    // Where the part lies on the item as it is now.
    const QRectF itemRect = QTransform::fromScale(m_item->width() / request.pixelSize.width(),
                                                  m_item->height() / request.pixelSize.height())
                                    .mapRect(QRectF(request.region));
    show(image, image.isNull() ? QRectF() : itemRect);
    return true;
}

QSGNode *PdfZoomedPart::drawnOver(QSGNode *base)
{
    auto *node = static_cast<QSGImageNode *>(base->firstChild());
    if (node && (m_dirty || m_image.isNull())) {
        base->removeChildNode(node);
        delete node;
        node = nullptr;
    }
    if (m_image.isNull())
        return base;
    if (!node) {
        QQuickWindow *window = m_item->window();
        node = window->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
        node->setFiltering(QSGTexture::Linear);
        base->appendChildNode(node);
        m_dirty = false;
        traceTiming("part texture", m_page ? m_page->pageNumber : 0, m_image.size());
        // Told after this frame (this may run on the scene graph's render thread).
        if (m_queue && m_request)
            m_queue->bitmapDrawnAfterFrame(*m_request);
    }
    node->setRect(m_itemRect);
    return base;
}

} // namespace sorin
