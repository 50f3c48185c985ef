// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QImage>
#include <QMatrix4x4>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QQuickItem;
class QSGNode;
class QTimer;

namespace sorin {

class PdfRenderQueue;

/// The sharp part of a zoomed page, for the page texture that owns it. Once the zoom has stayed
/// the same for kSettleMs (at once when it is settled), the part of the page in view is rendered
/// at the zoomed size and drawn over the page's scaled bitmap. It is asked for only while a pixel
/// of the item shows, and any change of the zoom or of the page's bitmap drops it: the scaled
/// bitmap then shows alone until the part is asked for anew.
class SORIN_APP_EXPORT PdfZoomedPart : public QObject
{
    Q_OBJECT
public:
    /// How long a zoom stays unchanged before its sharp part is asked for: a pinch or a wheel
    /// zoom under way changes it more often than this.
    static constexpr int kSettleMs = 100;

    /// What to ask for: the bitmap, and where it lies on the item, unzoomed.
    struct Part
    {
        PdfRenderRequest request;
        QRectF itemRect;
    };
    /// The part of `page` (the page's own bitmap, whose page, antialiasing and pixel format it
    /// keeps) in view on an item of `itemSize` logical pixels drawn through `zoom` (a uniform
    /// scale, translated in the plane), in a window of `density` device pixels per logical pixel.
    /// Nothing when pdfZoomDetail finds none.
    static std::optional<Part> partFor(const PdfRenderRequest &page, QSizeF itemSize,
                                       const QMatrix4x4 &zoom, qreal density);

    /// The part of the page that `item` draws, the zoom drawn within the item's own box. The part
    /// is a member of the item, not its QObject child: it goes before the item does.
    explicit PdfZoomedPart(QQuickItem *item);
    ~PdfZoomedPart() override;

    QMatrix4x4 zoom() const { return m_zoom; }
    /// A new zoom drops the part, and asks for the new one once it has settled.
    void setZoom(const QMatrix4x4 &zoom);
    bool isSettled() const { return m_settled; }
    /// Whether nothing moves the zoom further (TransformController::settled): its part is then
    /// asked for in the next pass of the event loop, without waiting kSettleMs.
    void setSettled(bool settled);
    bool isShown() const { return !m_image.isNull(); }
    /// The part asked for now, if any.
    std::optional<PdfRenderRequest> request() const { return m_request; }

    /// The page's bitmap is now `page` in `queue` (none: nothing is rendered for the page): the
    /// part goes, and the one over the new bitmap is asked for once the zoom has settled.
    void setPage(PdfRenderQueue *queue, const std::optional<PdfRenderRequest> &page);
    /// Takes a bitmap that the queue delivered: false when it is not the part waited for.
    bool take(const PdfRenderRequest &request, const QImage &image);
    /// `base` (the page's node, made anew for each new bitmap) with the part drawn over it as
    /// its child, or without it. Called in the scene graph's sync, maybe on its render thread.
    QSGNode *drawnOver(QSGNode *base);

Q_SIGNALS:
    void zoomChanged();
    void settledChanged();
    void shownChanged();

private:
    friend class PdfTextureProbe;
    /// Asks for the part in view (or drops it when there is none).
    void refresh();
    /// Asks for the part once the zoom has settled: at once (in the next pass of the event loop,
    /// when every input bound to the zoom has followed it) if it is settled already.
    void schedule();
    /// Whether the item's box shows, a pixel or more of it: within its window and every clipping
    /// item around it. Outside a window, always.
    bool boxShows() const;
    /// Each frame until the item's box shows, then asks for the part.
    void watchForView();
    void drop();
    void show(const QImage &image, QRectF itemRect);

    QQuickItem *m_item;
    QPointer<PdfRenderQueue> m_queue; ///< the queue of the page's bitmap and of m_request
    std::optional<PdfRenderRequest> m_page; ///< the page's own bitmap, which the part goes over
    QMatrix4x4 m_zoom;
    bool m_settled = false;
    QTimer *m_settle;
    QMetaObject::Connection m_viewWatch;
    std::optional<PdfRenderRequest> m_request;
    bool m_pending = false;
    QImage m_image;
    QRectF m_itemRect; ///< where m_image lies on the item, unzoomed
    bool m_dirty = false;
};

} // namespace sorin
