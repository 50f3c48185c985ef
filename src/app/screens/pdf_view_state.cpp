// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/pdf_view_state.h"

#include "providers/pdf_state_provider.h"
#include "widgets/dialogs/open_dialogs.h"
#include "widgets/navigation/navigation_rules.h"
#include "widgets/paging/keyboard_paging.h"
#include "widgets/paging/wheel_paging.h"
#include "widgets/strip/scroll_controller.h"

#include <QQmlEngine>

namespace sorin {

// Turns navigation actions, wheel events and key presses into offsets in the page list, and sends
// every jump through the one scroll controller, a child of this object. The current page and page
// count come from the reader state, found through the QML engine at each action. A turn only moves
// the list: it does not write the new page number back to that state.
PdfViewState::PdfViewState(QObject *parent) : QObject(parent), m_scroll(new ScrollController(this))
{ }

// Null while no QML engine is tied to this object, so callers check it before use.
PdfStateProvider *PdfViewState::state() const
{
    QQmlEngine *engine = qmlEngine(this);
    return engine ? PdfStateProvider::of(engine) : nullptr;
}

bool PdfViewState::dialogOpen() const
{
    QQmlEngine *engine = qmlEngine(this);
    return engine && OpenDialogs::of(engine)->anyOpen();
}

void PdfViewState::setItemExtent(qreal extent)
{
    if (extent == m_itemExtent)
        return;
    m_itemExtent = extent;
    Q_EMIT itemExtentChanged();
}

void PdfViewState::firstPage()
{
    m_scroll->jumpTo(0);
}

void PdfViewState::lastPage()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    // Read once: the page count as the reader state holds it now.
    const qint64 total = PdfStateProvider::of(engine)->totalPages();
    m_scroll->jumpTo(lastPageOffset(m_itemExtent, total));
}

void PdfViewState::goToPage(const QString &page)
{
    bool ok = false;
    const qint64 n = page.toLongLong(&ok);
    // Text that does not parse as a whole number, such as "" or "3a", leaves the list where it is.
    if (ok)
        m_scroll->jumpTo(pageJumpOffset(m_itemExtent, n));
}

bool PdfViewState::turnPage(PageTurn turn)
{
    const PdfStateProvider *s = state();
    if (!s)
        return false;
    const std::optional<qint64> target =
            pageTurnTarget(turn, s->currentPage(), s->totalPages(), m_spread);
    if (target)
        m_scroll->jumpTo(pageJumpOffset(m_itemExtent, *target));
    return target.has_value();
}

void PdfViewState::wheel(qreal x, qreal y, qreal dy)
{
    const PdfStateProvider *s = state();
    if (!s || dialogOpen())
        return;
    WheelPagingInput input;
    input.x = x;
    input.y = y;
    input.dy = dy;
    input.windowWidth = m_windowWidth;
    input.windowHeight = m_windowHeight;
    input.scaledPageWidth = s->scaledPageWidth();
    if (const std::optional<PageTurn> turn = wheelPageTurn(input))
        turnPage(*turn);
}

bool PdfViewState::pressKey(int key, int modifiers, bool autoRepeat)
{
    const PagingKey action = pagingKey(key, Qt::KeyboardModifiers::fromInt(modifiers));
    // Checked before the repeat gate, so a key with no paging action, or one pressed under a
    // dialog, stays unused and never reaches the gate.
    if (action == PagingKey::None || dialogOpen())
        return false;
    if (!m_keyRepeats.admits(autoRepeat))
        return true;
    // Read before turned() can change it: the signal below goes out only if no earlier turn was
    // already waiting.
    const bool waiting = m_keyRepeats.turnWaiting();
    bool moved = false;
    switch (action) {
    case PagingKey::None:
        break;
    case PagingKey::First:
        firstPage();
        break;
    case PagingKey::Last:
        lastPage();
        break;
    case PagingKey::Next:
        moved = turnPage(PageTurn::Forward);
        break;
    case PagingKey::Previous:
        moved = turnPage(PageTurn::Back);
        break;
    }
    // Home and End leave `moved` false, so they never start a wait for a frame.
    if (moved) {
        m_keyRepeats.turned();
        if (!waiting)
            Q_EMIT keyTurnWaitingChanged();
    }
    // Used even at either end, so that the key does not reach anything behind the reader.
    return true;
}

void PdfViewState::frameDrawn()
{
    // Frames with no key turn waiting emit nothing.
    if (!m_keyRepeats.turnWaiting())
        return;
    m_keyRepeats.frameDrawn();
    Q_EMIT keyTurnWaitingChanged();
}

void PdfViewState::close()
{
    // Reader screens share this state, so without the reset the old position would outlast this
    // one.
    if (PdfStateProvider *s = state()) {
        s->setCurrentPage(1);
        s->setTotalPage(1);
    }
}

} // namespace sorin
