// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/reader_focus.h"

namespace sorin {

ReaderFocus::ReaderFocus(QObject *parent) : QObject(parent) { }

void ReaderFocus::setPages(QQuickItem *pages)
{
    if (pages == m_pages)
        return;
    m_pages = pages;
    Q_EMIT pagesChanged();
}

bool ReaderFocus::showsFocusRing(const QQuickItem *item)
{
    // A control's visualFocus is its ring: focus that came from the keyboard. Plain items have none.
    return item && item->hasActiveFocus() && item->property("visualFocus").toBool();
}

void ReaderFocus::controlUsed(QQuickItem *control)
{
    if (!showsFocusRing(control))
        focusPages();
}

void ReaderFocus::dialogOpening(QQuickItem *opener)
{
    m_returnTo = showsFocusRing(opener) ? opener : nullptr;
}

void ReaderFocus::dialogClosed()
{
    const QPointer<QQuickItem> opener = m_returnTo;
    m_returnTo = nullptr;
    if (!opener || !opener->isVisible() || !opener->isEnabled()) {
        focusPages();
        return;
    }
    // Closing, the dialog gives the focus back to what had it, the opener, but not as from the
    // keyboard and only once its closed signal has run: the opener would hold the keys without
    // its ring. Given again as from Tab once the dialog is done, the ring shows. (Giving an item
    // the focus it has already does not change how it got it, so it lets go first.)
    QMetaObject::invokeMethod(
            this,
            [opener] {
                if (!opener || !opener->hasActiveFocus() || showsFocusRing(opener))
                    return;
                opener->setFocus(false);
                opener->forceActiveFocus(Qt::TabFocusReason);
            },
            Qt::QueuedConnection);
}

void ReaderFocus::focusPages()
{
    if (m_pages)
        m_pages->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace sorin
