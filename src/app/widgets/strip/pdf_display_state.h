// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "widgets/zoom/transform_controller.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorin {

class AfterFrameQueue;
class PdfStateProvider;

/// The state of a page strip: the single-page strip of the touch layouts, or the two-page spread
/// strip of the desktop layout when `spread` is set. Holds the pages' shared zoom transform, the
/// window size W x H of the latest build, and sends the measured layout and the page count to the
/// reader state after the frame that measured them.
class SORIN_APP_EXPORT PdfDisplayState : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool spread READ spread WRITE setSpread NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(
            qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged FINAL)
    /// The height of the strip itself, the space between the reader's bars.
    Q_PROPERTY(qreal stripHeight READ stripHeight WRITE setStripHeight NOTIFY layoutChanged FINAL)
    /// Whether fitted pages report their size to the reader state: not while the reader leaves
    /// (its bars go first, and the strip's height with them).
    Q_PROPERTY(bool measuring READ measuring WRITE setMeasuring NOTIFY layoutChanged FINAL)
    /// The list's snapping unit: one page (single strip) or one page and its 16 px gap (spread).
    Q_PROPERTY(qreal itemExtent READ itemExtent NOTIFY itemExtentChanged FINAL)
    Q_PROPERTY(
            sorin::TransformController *transformController READ transformController CONSTANT FINAL)
public:
    explicit PdfDisplayState(QQuickItem *parent = nullptr);

    bool spread() const { return m_spread; }
    void setSpread(bool spread);
    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    qreal windowHeight() const { return m_windowHeight; }
    void setWindowHeight(qreal height);
    bool measuring() const { return m_measuring; }
    void setMeasuring(bool measuring);
    qreal stripHeight() const { return m_stripHeight; }
    void setStripHeight(qreal height);
    /// Whether W, H and the strip's height are known (a strip leaving its window has none).
    bool hasSize() const;
    qreal itemExtent() const;
    TransformController *transformController() const { return m_transform; }

    struct PageLayout
    {
        QSizeF fitted; ///< the size fitted into the page box: what the strip measures
        qreal padding = 0; ///< the side padding that centres the page or the spread
        QRectF pageRect; ///< where the page is drawn in its list item
        qreal pixelRatio = 1; ///< bitmap pixels per point of the page size as received
    };
    /// Fits a page of `pageSize` points into the page box of the latest build and places it in a
    /// list item `itemExtent` wide and as high as the strip. A page that fits its slot is drawn at
    /// its fitted size and rendered at the strip's ratio (page height / page width); a page that
    /// does not is shrunk into its slot and rendered at the size it is drawn.
    PageLayout layoutPage(QSizeF pageSize, qreal itemExtent) const;

    /// Page `pageNumber`, drawn by `page`, was fitted. The strip's unit and padding follow the
    /// page in focus (the reader state's current page): only its layout is published, after the
    /// frame, where its width or padding differ from the record. Pages laid out ahead, either side
    /// of the view, publish nothing, so a page of another size there never changes the unit under
    /// the reader. The focused page's item is kept for the double tap.
    void pageFitted(const PageLayout &layout, qint64 pageNumber, QQuickItem *page);

    /// The page count is known: `pageCount` pages (0 while the document is opening). It reaches
    /// the reader state after the next frame, or at once while no frame has shown the strip yet
    /// (AfterFrameQueue::runOrSchedule).
    Q_INVOKABLE void pageCountKnown(qint64 pageCount);
    /// The second tap of a double tap came down at `position`, in the coordinates of this item's
    /// parent (the strip). The zoom keeps the point of the focused page under the tap in place.
    Q_INVOKABLE void doubleTapped(QPointF position);
    /// The document could not be opened: the error's text goes to the debug log.
    Q_INVOKABLE void logOpenFailure(const QString &error);

Q_SIGNALS:
    void layoutChanged();
    void itemExtentChanged();
    /// The reader state's current page changed: the page now in focus publishes its layout.
    void focusedPageChanged();

private:
    PdfStateProvider *state() const;
    void componentComplete() override;
    void updatePolish() override;

    bool m_spread = false;
    qreal m_windowWidth = 0;
    qreal m_windowHeight = 0;
    qreal m_stripHeight = 0;
    bool m_measuring = true;
    TransformController *m_transform;
    /// The item that draws the focused page, whose coordinates the zoom transform applies in.
    QPointer<QQuickItem> m_focusedPage;
    AfterFrameQueue *m_afterFrame;
    /// What the record will hold once the publications scheduled after the frame have run (the
    /// number tells the last scheduled one), so that a page fitted again before they run compares
    /// with that, not with a value about to be replaced.
    struct Scheduled
    {
        double value;
        quint64 number;
    };
    std::optional<Scheduled> m_scheduledWidth;
    std::optional<Scheduled> m_scheduledPadding;
    quint64 m_scheduleCount = 0;
    void publishAfterFrame(std::optional<Scheduled> &scheduled, double value,
                           void (PdfStateProvider::*publish)(double));
};

} // namespace sorin
