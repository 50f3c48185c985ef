// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace sorin {

/// Runs callbacks once, in the order they were registered, after the next frame of an item's
/// window has been drawn, on the GUI thread. Values measured during layout reach the reader state
/// this way, never during the layout itself. Without a window the callbacks run on the next turn
/// of the event loop.
class SORIN_APP_EXPORT AfterFrameQueue : public QObject
{
    Q_OBJECT
public:
    explicit AfterFrameQueue(QQuickItem *owner);
    void schedule(std::function<void()> callback);

private:
    void run();
    void attach(QQuickWindow *window);

    QQuickItem *m_owner;
    QPointer<QQuickWindow> m_window;
    std::vector<std::function<void()>> m_pending;
    bool m_runQueued = false;
};

} // namespace sorin
