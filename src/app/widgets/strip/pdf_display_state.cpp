// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/pdf_display_state.h"

#include "platform/debug_log.h"
#include "platform/platform_services.h"
#include "providers/pdf_provider.h"
#include "providers/pdf_state.h"
#include "providers/pdf_state_provider.h"
#include "providers/provider_scope.h"
#include "widgets/layout/page_fitting.h"
#include "widgets/layout/spread_layout.h"
#include "widgets/strip/after_frame_queue.h"
#include "widgets/zoom/transform_controller.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace sorin {

// Links a page strip to the reader state in both directions. Size and mode setters signal that
// pages must be laid out again; layoutPage computes a page's place, and pageFitted hands the
// focused page's width and padding to the after-frame queue, which writes them to the state. The
// state's own changes come back as itemExtentChanged and focusedPageChanged. Double taps go to the
// shared zoom transform, using the page item that pageFitted remembered.
PdfDisplayState::PdfDisplayState(QQuickItem *parent)
    : QQuickItem(parent), m_transform(new TransformController(this)),
      m_afterFrame(new AfterFrameQueue(this))
{ }

void PdfDisplayState::componentComplete()
{
    QQuickItem::componentComplete();
    // The connections are made here because state() looks up the QML engine, which an item created
    // from QML does not have yet in its constructor.
    if (PdfStateProvider *s = state()) {
        connect(s, &PdfStateProvider::scaledPageWidthChanged, this,
                &PdfDisplayState::itemExtentChanged);
        connect(s, &PdfStateProvider::currentPageChanged, this,
                &PdfDisplayState::focusedPageChanged);
    }
}

void PdfDisplayState::updatePolish()
{
    QQuickItem::updatePolish();
    // Once a frame has shown the strip, callbacks wait for the next drawn frame, so a later polish
    // must not run them early.
    if (m_afterFrame->shown())
        return;
    m_afterFrame->runBeforeFirstFrame();
    // What the strip published before its first frame (the page count, the first page's layout)
    // reaches the watchers of pdfProvider (the navigation bar) in this frame, not in the next:
    // the first frame of a book shows its page count.
    if (QQmlEngine *engine = qmlEngine(this))
        ProviderScope::containerOf(engine).get(pdfProvider).refresh();
}

PdfStateProvider *PdfDisplayState::state() const
{
    QQmlEngine *engine = qmlEngine(this);
    return engine ? PdfStateProvider::of(engine) : nullptr;
}

void PdfDisplayState::setSpread(bool spread)
{
    if (spread == m_spread)
        return;
    m_spread = spread;
    Q_EMIT layoutChanged();
    // The mode selects the formula in itemExtent(), so the unit changes along with the layout.
    Q_EMIT itemExtentChanged();
}

void PdfDisplayState::setWindowWidth(qreal width)
{
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    Q_EMIT layoutChanged();
    Q_EMIT itemExtentChanged();
}

void PdfDisplayState::setWindowHeight(qreal height)
{
    if (height == m_windowHeight)
        return;
    m_windowHeight = height;
    // itemExtent() reads the window's width and not its height, so the unit needs no signal here.
    Q_EMIT layoutChanged();
}

void PdfDisplayState::setStripHeight(qreal height)
{
    if (height == m_stripHeight)
        return;
    m_stripHeight = height;
    Q_EMIT layoutChanged();
}

void PdfDisplayState::setMeasuring(bool measuring)
{
    if (measuring == m_measuring)
        return;
    m_measuring = measuring;
    Q_EMIT layoutChanged();
}

bool PdfDisplayState::hasSize() const
{
    return m_windowWidth > 0 && m_windowHeight > 0 && m_stripHeight > 0;
}

qreal PdfDisplayState::itemExtent() const
{
    const PdfStateProvider *s = state();
    const double measured = s ? s->scaledPageWidth() : PdfState::unmeasuredWidth;
    return m_spread ? spreadItemExtent(m_windowWidth, measured) : itemSize(m_windowWidth, measured);
}

PdfDisplayState::PageLayout PdfDisplayState::layoutPage(QSizeF pageSize, qreal itemExtent) const
{
    const QSizeF box = pageBox(m_windowWidth, m_windowHeight, m_stripHeight);
    PageLayout layout;
    if (m_spread) {
        const SpreadPageLayout spread = spreadPageLayout(pageSize, box);
        layout.fitted = spread.fitted;
        layout.padding = spread.padding;
        layout.pixelRatio = spread.renderRatio;
    } else {
        layout.fitted = getScaledDimension(pageSize, box);
        layout.padding = pagePadding(m_windowWidth, layout.fitted.width());
        // Height over width: a page of 600 x 800 points gets about 1.33, whatever size it was
        // fitted to.
        layout.pixelRatio = pageSize.height() / pageSize.width();
    }
    layout.pageRect = pageRectInItem(layout.fitted, itemExtent, m_stripHeight, m_spread);
    // Shrunk into its slot: the bitmap is made for the size the page is drawn at.
    if (layout.pageRect.width() < layout.fitted.width())
        layout.pixelRatio = layout.pageRect.width() / pageSize.width();
    return layout;
}

void PdfDisplayState::pageFitted(const PageLayout &layout, qint64 pageNumber, QQuickItem *page)
{
    PdfStateProvider *s = state();
    if (!s || pageNumber != s->currentPage())
        return;
    // Remembered before the measuring check, so that a double tap finds the page even while
    // nothing is published.
    m_focusedPage = page;
    if (!m_measuring)
        return;
    const double width = layout.fitted.width();
    const double padding = layout.padding;
    // Plain floating-point comparisons: a NaN on either side counts as different.
    const double recordedWidth = m_scheduledWidth ? m_scheduledWidth->value : s->scaledPageWidth();
    if (recordedWidth == PdfState::unmeasuredWidth || recordedWidth != width)
        publishAfterFrame(m_scheduledWidth, width, &PdfStateProvider::setScaledPageWidth);
    const double recordedPadding =
            m_scheduledPadding ? m_scheduledPadding->value : s->horizontalPadding();
    if (recordedPadding != padding)
        publishAfterFrame(m_scheduledPadding, padding, &PdfStateProvider::setHorizontalPadding);
}

void PdfDisplayState::publishAfterFrame(std::optional<Scheduled> &scheduled, double value,
                                        void (PdfStateProvider::*publish)(double))
{
    PdfStateProvider *s = state();
    // One counter serves both width and padding, so each publication has its own number, even when
    // the same value is queued twice.
    const quint64 number = ++m_scheduleCount;
    scheduled = Scheduled{value, number};
    // The callback holds a reference to the optional, so callers must pass a member of this object
    // and not a local variable.
    m_afterFrame->schedule([s, value, number, publish, &scheduled] {
        (s->*publish)(value);
        // A newer publication may have replaced the entry. If 320 is queued as number 5 and 330 as
        // number 6, running number 5 leaves the entry at 330, and number 6 clears it.
        if (scheduled && scheduled->number == number)
            scheduled.reset();
    });
}

void PdfDisplayState::pageCountKnown(qint64 pageCount)
{
    if (PdfStateProvider *s = state())
        m_afterFrame->runOrSchedule([s, pageCount] { s->setTotalPage(pageCount); });
}

void PdfDisplayState::doubleTapped(QPointF position)
{
    PdfStateProvider *s = state();
    if (!s || m_spread)
        return;
    // Zooming out needs no point; zooming in needs the page in focus to zoom about.
    if (!m_transform->isIdentity()) {
        // The notifier is passed along in both directions of the zoom; the empty point marks this
        // one as zooming out.
        m_transform->doubleTap(std::nullopt, &s->notifier());
        return;
    }
    // The pointer turns null when the list destroys the page's item, and the tap is then ignored.
    QQuickItem *page = m_focusedPage.data();
    if (!page || !parentItem())
        return;
    // The tap arrives in the strip's coordinates, but the transform applies in the page's own, so
    // it is converted first.
    const QPointF inPage = page->mapFromItem(parentItem(), position);
    m_transform->doubleTap(doubleTapPagePoint(inPage, page->size()), &s->notifier());
}

void PdfDisplayState::logOpenFailure(const QString &error)
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    if (DebugLog *log = PlatformServices::of(engine)->debugLog())
        log->write(error);
}

} // namespace sorin
