// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/paging/wheel_observer.h"

#include "widgets/paging/wheel_paging.h"
#include "widgets/zoom/transform_controller.h"

#include <QQuickWindow>
#include <QWheelEvent>

namespace sorin {

// Keeps an event filter on whichever window the item is in and turns that window's wheel events
// into wheelMoved. itemChange moves the filter along with the item, and eventFilter tests each
// event against the item's own area.
WheelObserver::WheelObserver(QQuickItem *parent) : QQuickItem(parent) { }

void WheelObserver::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    // The old window's filter goes before m_window is overwritten, or that window would keep
    // sending its events here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = data.window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WheelObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Wheel && m_active && isVisible()
        && isMouseWheel(*static_cast<QWheelEvent *>(event))) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // The event's position is in scene coordinates, while contains() expects the item's own.
        const QPointF local = mapFromScene(wheel->position());
        if (contains(local)) {
            Q_EMIT wheelMoved(
                    local.x(), local.y(),
                    wheelScrollDistance(wheel->angleDelta().y(), wheel->pixelDelta().y()));
        }
    }
    return false; // only observes
}

} // namespace sorin
