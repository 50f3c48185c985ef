// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf/pdf_document_loader.h"
#include "pdf/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>

#include <optional>

namespace sorin {

class PdfRenderQueue;

/// One page drawn as a bitmap scaled to the item's size. Until the bitmap has been rendered, and
/// for good if it cannot be, the item is filled with the light grey placeholder colour.
///
/// The bitmap is trunc(pageSize.width x pixelRatio x d) by trunc(pageSize.height x pixelRatio x d)
/// pixels, d being the window's device pixel ratio (1 outside a window), capped (see
/// pdfBitmapSize), on white, antialiased unless `antialiasing` is turned off.
class SORIN_APP_EXPORT PdfTexture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorin::PdfDocumentLoader *document READ document WRITE setDocument NOTIFY documentChanged FINAL)
    /// 1-based.
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged FINAL)
    /// The size in points that sets the bitmap's resolution (the page's size, or the page view's
    /// provisional size); the bitmap is always stretched over the whole item.
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged FINAL)
    /// Bitmap pixels per point of `pageSize`.
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged FINAL)
    /// Whether the bitmap for the current inputs is shown (false while the placeholder is).
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged FINAL)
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
    bool isReady() const { return !m_image.isNull(); }

Q_SIGNALS:
    void documentChanged();
    void pageNumberChanged();
    void pageSizeChanged();
    void pixelRatioChanged();
    void readyChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void refresh();
    void onPageRendered(const PdfRenderRequest &request, const QImage &image);
    void releaseRequest();
    void show(const QImage &image);

    PdfDocumentLink m_document;
    int m_pageNumber = 0;
    QSizeF m_pageSize;
    qreal m_pixelRatio = 1;

    QPointer<PdfRenderQueue> m_queue; ///< the queue m_request belongs to
    QMetaObject::Connection m_queueConnection;
    std::optional<PdfRenderRequest> m_request;
    bool m_requestPending = false;
    QImage m_image;
    bool m_textureDirty = false;
    /// The new bitmap of a page outside the window waits for the frame after this one.
    bool m_uploadDeferred = false;
};

} // namespace sorin
