// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf_document_loader.h"
#include "pdf_zoomed_part.h"
#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QImage>
#include <QMatrix4x4>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QSizeF>

#include <optional>

namespace sorin {

class PdfRenderQueue;

/// One page drawn as a bitmap scaled to the item's size. Until the bitmap has been rendered, and
/// for good if it cannot be, the item is filled with the light grey placeholder colour; while a
/// bitmap of the same page at another size renders, the one shown before stands in for it.
///
/// The bitmap is trunc(pageSize.width x pixelRatio x d) by trunc(pageSize.height x pixelRatio x d)
/// pixels, d being the window's device pixel ratio (1 outside a window), capped (see
/// pdfBitmapSize), on white, antialiased unless `antialiasing` is turned off. With
/// `drawnAtItemSize` it is the item's own size in device pixels instead (pdfDrawnBitmapSize), and
/// drawn at exactly that size, so that the scene graph copies it to the screen. It comes in the
/// pixel format that the window's scene graph draws without converting (bitmapFormat).
class SORIN_APP_EXPORT PdfTexture : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(sorin::PdfDocumentLoader *document READ document WRITE setDocument NOTIFY
                       documentChanged FINAL)
    /// 1-based.
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged FINAL)
    /// The size in points that sets the bitmap's resolution (the page's size, or the page view's
    /// provisional size); the bitmap is always stretched over the whole item.
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged FINAL)
    /// Bitmap pixels per point of `pageSize`.
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged FINAL)
    /// Whether the page is drawn at the item's size, not enlarged (the strip's pages while not
    /// zoomed): the bitmap is then the item's size in device pixels, whatever `pixelRatio` says.
    Q_PROPERTY(bool drawnAtItemSize READ drawnAtItemSize WRITE setDrawnAtItemSize NOTIFY
                       drawnAtItemSizeChanged FINAL)
    /// Whether the bitmap for the current inputs is shown (false while the placeholder is).
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged FINAL)
    /// The zoom the item is drawn through (diag(s, s, s, 1) translated in the plane, in the
    /// item's own coordinates): once it has settled, the sharp part of the page in view is drawn
    /// over the scaled bitmap (PdfZoomedPart).
    Q_PROPERTY(QMatrix4x4 zoom READ zoom WRITE setZoom NOTIFY zoomChanged FINAL)
    /// Whether the zoom stays as it is (TransformController::settled): its sharp part is then
    /// asked for at once, without waiting PdfZoomedPart::kSettleMs.
    Q_PROPERTY(bool zoomSettled READ isZoomSettled WRITE setZoomSettled NOTIFY zoomSettledChanged
                       FINAL)
    /// Whether the sharp part of the zoomed page is shown.
    Q_PROPERTY(bool detailShown READ detailShown NOTIFY detailShownChanged FINAL)
public:
    /// The placeholder's colour, opaque light grey.
    static constexpr QRgb kPlaceholderColor = 0xFFDCDCDC;

    explicit PdfTexture(QQuickItem *parent = nullptr);
    ~PdfTexture() override;

    PdfDocumentLoader *document() const { return m_document.loader(); }
    void setDocument(PdfDocumentLoader *document);
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int pageNumber);
    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(QSizeF pageSize);
    qreal pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(qreal pixelRatio);
    bool drawnAtItemSize() const { return m_drawnAtItemSize; }
    void setDrawnAtItemSize(bool drawnAtItemSize);
    bool isReady() const { return m_ready; }
    QMatrix4x4 zoom() const { return m_zoomedPart.zoom(); }
    void setZoom(const QMatrix4x4 &zoom) { m_zoomedPart.setZoom(zoom); }
    bool isZoomSettled() const { return m_zoomedPart.isSettled(); }
    void setZoomSettled(bool settled) { m_zoomedPart.setSettled(settled); }
    bool detailShown() const { return m_zoomedPart.isShown(); }
    /// The sharp part asked for now, if any.
    std::optional<PdfRenderRequest> detailRequest() const { return m_zoomedPart.request(); }

    /// The pixel format a page bitmap is asked in for a window drawn by `api`: RGB32 for Qt
    /// Quick's software renderer, which otherwise converts every new bitmap on the GUI thread;
    /// Format_Invalid (as rendered, greyscale scans a quarter of the bytes) for the others, which
    /// convert while uploading on their render thread.
    static QImage::Format bitmapFormat(QSGRendererInterface::GraphicsApi api);

Q_SIGNALS:
    void documentChanged();
    void pageNumberChanged();
    void pageSizeChanged();
    void pixelRatioChanged();
    void drawnAtItemSizeChanged();
    void readyChanged();
    void zoomChanged();
    void zoomSettledChanged();
    void detailShownChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    friend class PdfTextureProbe;
    void refreshBeforeFrame();
    void refresh();
    void onPageRendered(const PdfRenderRequest &request, const QImage &image);
    void releaseRequest();
    /// Shows `image` (null: the placeholder) as the bitmap of the current inputs (`ready`), or as
    /// a stand-in until that bitmap comes.
    void show(const QImage &image, bool ready);

    PdfDocumentLink m_document;
    int m_pageNumber = 0;
    QSizeF m_pageSize;
    qreal m_pixelRatio = 1;
    bool m_drawnAtItemSize = false;

    QPointer<PdfRenderQueue> m_queue; ///< the queue m_request belongs to
    QMetaObject::Connection m_queueConnection;
    std::optional<PdfRenderRequest> m_request;
    bool m_requestPending = false;
    QImage m_image;
    int m_imagePage = 0; ///< the page m_image shows
    bool m_ready = false;
    bool m_textureDirty = false;
    /// The new bitmap of a page outside the window waits for the frame after this one.
    bool m_uploadDeferred = false;

    /// The sharp part of the zoomed page, drawn over the bitmap.
    PdfZoomedPart m_zoomedPart;
};

} // namespace sorin
