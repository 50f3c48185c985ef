// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/stray_click_guard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTouchEvent>

#include <algorithm>

namespace sorin {

// Filters a window's input so that the tail of a gesture begun on the previous screen does not act
// on the newly shown one. While inactive it records the latest press and lets everything through.
// setActive(true) hands that press over as the possible first click, and isStray compares later
// presses with it. A match sets m_swallowing, which eventFilter then applies to the moves and the
// release that follow.
StrayClickGuard::StrayClickGuard(QObject *parent) : QObject(parent) { }

StrayClickGuard::~StrayClickGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void StrayClickGuard::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

void StrayClickGuard::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_active) {
        // The press is moved out, so it serves one showing: if the screen is hidden and shown
        // again with no press in between, nothing counts as stray.
        m_beforeShown = std::exchange(m_lastPress, std::nullopt);
    } else {
        m_beforeShown.reset();
        m_swallowing = false;
    }
    Q_EMIT activeChanged();
}

bool StrayClickGuard::isStray(const Press &press, const std::optional<Press> &beforeShown,
                              quint64 intervalMs, qreal distance)
{
    // Time order is settled before the unsigned subtraction below, which would wrap for an earlier
    // press.
    if (!beforeShown || press.touch != beforeShown->touch || press.time < beforeShown->time)
        return false;
    const QPointF moved = press.position - beforeShown->position;
    return press.time - beforeShown->time <= intervalMs
           && std::max(std::abs(moved.x()), std::abs(moved.y())) <= distance;
}

int StrayClickGuard::doubleClickMs()
{
    return std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), kSlowDoubleClickMs);
}

bool StrayClickGuard::pressed(const Press &press, qreal distance)
{
    if (!m_active) {
        m_lastPress = press;
        return false;
    }
    // m_beforeShown is not updated while active, so with a 700 ms interval and a first press at
    // 1000, a press at 1600 can be stray and one at 1800 cannot.
    m_swallowing = isStray(press, m_beforeShown, quint64(doubleClickMs()), distance);
    return m_swallowing;
}

bool StrayClickGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        return pressed({mouse->timestamp(), mouse->globalPosition(), false},
                       QGuiApplication::styleHints()->mouseDoubleClickDistance());
    }
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return false;
        return pressed({touch->timestamp(), touch->points().first().globalPosition(), true},
                       QGuiApplication::styleHints()->touchDoubleTapDistance());
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
        return m_swallowing;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // The release shares its press's fate, and clearing the flag lets later moves without a
        // button pass.
        return std::exchange(m_swallowing, false);
    case QEvent::KeyPress:
        // A key held down since before the screen was shown repeats: the repeats are no press.
        return m_active && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    default:
        return false;
    }
}

} // namespace sorin
