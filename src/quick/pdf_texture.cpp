// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf_texture.h"

#include "pdf_document_loader.h"
#include "queue/pdf_render_queue.h"
#include "timing_trace.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

namespace sorin {

PdfTexture::PdfTexture(QQuickItem *parent)
    : QQuickItem(parent), m_document(
                                  this, [this] { refresh(); },
                                  [this] {
                                      Q_EMIT documentChanged();
                                      refresh();
                                  }),
      m_zoomedPart(this)
{
    connect(&m_zoomedPart, &PdfZoomedPart::zoomChanged, this, &PdfTexture::zoomChanged);
    connect(&m_zoomedPart, &PdfZoomedPart::settledChanged, this, &PdfTexture::zoomSettledChanged);
    connect(&m_zoomedPart, &PdfZoomedPart::shownChanged, this, &PdfTexture::detailShownChanged);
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
    refreshBeforeFrame();
}

void PdfTexture::setPixelRatio(qreal pixelRatio)
{
    if (pixelRatio == m_pixelRatio)
        return;
    m_pixelRatio = pixelRatio;
    Q_EMIT pixelRatioChanged();
    refreshBeforeFrame();
}

void PdfTexture::setDrawnAtItemSize(bool drawnAtItemSize)
{
    if (drawnAtItemSize == m_drawnAtItemSize)
        return;
    m_drawnAtItemSize = drawnAtItemSize;
    Q_EMIT drawnAtItemSizeChanged();
    refresh();
}

QImage::Format PdfTexture::bitmapFormat(QSGRendererInterface::GraphicsApi api)
{
    return api == QSGRendererInterface::Software ? QImage::Format_RGB32 : QImage::Format_Invalid;
}

namespace {

// What draws `window`, or any window of this process when it is null: a page asks before it
// enters its window for the bitmap it shows there. (QQuickWindow::graphicsApi() alone names an
// OpenGL-like default when the software renderer was chosen by name, as setGraphicsApi does.)
QSGRendererInterface::GraphicsApi sceneGraphApi(const QQuickWindow *window)
{
    if (window)
        return window->rendererInterface()->graphicsApi();
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
        return QSGRendererInterface::Software;
    return QQuickWindow::graphicsApi();
}

} // namespace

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

void PdfTexture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_drawnAtItemSize && newGeometry.size() != oldGeometry.size())
        refreshBeforeFrame();
}

void PdfTexture::refreshBeforeFrame()
{
    // The page's size, its ratio and the item's size follow the page's layout one after the
    // other: in a shown window the request waits for the polish before the next frame, so that
    // they ask for one bitmap, not first for one of the new page size and the old item size.
    if (window() && window()->isVisible())
        polish();
    else
        refresh();
}

void PdfTexture::updatePolish()
{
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
        QQuickWindow *shownIn = window();
        const qreal density = shownIn ? shownIn->effectiveDevicePixelRatio() : 1;
        const QImage::Format format = bitmapFormat(sceneGraphApi(shownIn));
        request = m_drawnAtItemSize ? queue->makeDrawnRequest(m_pageNumber, m_pageSize, size(),
                                                              antialiasing(), density, format)
                                    : queue->makeRequest(m_pageNumber, m_pageSize, m_pixelRatio,
                                                         antialiasing(), density, format);
    }
    if (queue == m_queue && request == m_request)
        return;

    releaseRequest();
    // The page's bitmap changes (another size, page or document): its sharp part follows anew.
    m_zoomedPart.setPage(queue, request);
    // The bitmap shown stands in while another of the same page renders (the page zoomed, the
    // window resized, the book opened again after its file changed), rather than the placeholder.
    const bool reopened = queue && m_queue && queue != m_queue && queue->path() == m_queue->path();
    const bool mayStandIn =
            (queue == m_queue || reopened) && request && request->pageNumber == m_imagePage;
    if (queue != m_queue) {
        disconnect(m_queueConnection);
        m_queue = queue;
        if (queue)
            m_queueConnection = connect(queue, &PdfRenderQueue::pageRendered, this,
                                        &PdfTexture::onPageRendered);
    }
    m_request = request;
    if (!request) {
        show(QImage(), false);
        return;
    }
    const QImage cached = queue->cachedBitmap(*request);
    if (!cached.isNull())
        show(cached, true);
    else
        show(mayStandIn && !queue->hasFailed(*request) ? m_image : QImage(), false);
    if (cached.isNull() && !queue->hasFailed(*request)) {
        traceTiming("page asked", request->pageNumber, request->pixelSize);
        queue->request(*request, this);
        m_requestPending = true;
    }
}

void PdfTexture::onPageRendered(const PdfRenderRequest &request, const QImage &image)
{
    if (m_zoomedPart.take(request, image))
        return;
    if (!m_requestPending || request != m_request)
        return;
    m_requestPending = false;
    traceTiming("bitmap delivered", request.pageNumber, image.size());
    if (!image.isNull())
        show(image, true);
    else if (!m_image.isNull())
        show(QImage(), false); // the placeholder for good, not a stand-in
}

void PdfTexture::releaseRequest()
{
    if (m_requestPending && m_queue)
        m_queue->release(*m_request, this);
    m_requestPending = false;
}

void PdfTexture::show(const QImage &image, bool ready)
{
    const bool wasReady = m_ready;
    m_ready = ready && !image.isNull();
    if (image.isNull() != m_image.isNull() || image.cacheKey() != m_image.cacheKey()) {
        m_image = image;
        m_textureDirty = true;
        update();
    }
    m_imagePage = m_image.isNull() || !m_request ? 0 : m_request->pageNumber;
    if (m_ready != wasReady)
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
        return m_zoomedPart.drawnOver(placeholder);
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
        delete oldNode; // with the sharp part, its child
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureIsOpaque));
        node->setFiltering(QSGTexture::Linear);
        m_textureDirty = false;
        traceTiming("page texture", m_imagePage, m_image.size());
        // Told after this frame (this may run on the scene graph's render thread).
        if (m_ready && m_request && m_queue)
            m_queue->bitmapDrawnAfterFrame(*m_request);
    }
    // A bitmap of the item's size in device pixels is drawn at exactly that size, less than a
    // device pixel off the item's: the software renderer then copies it instead of scaling it.
    QRectF drawn = rect;
    if (m_drawnAtItemSize) {
        const qreal density = window()->effectiveDevicePixelRatio();
        if (m_image.size() == pdfDrawnBitmapSize(size(), density))
            drawn.setSize(QSizeF(m_image.size()) / density);
    }
    node->setRect(drawn);
    return m_zoomedPart.drawnOver(node);
}

} // namespace sorin
