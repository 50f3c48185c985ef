// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/after_frame_queue.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace sorin {

// Collects callbacks in m_pending and runs them as one batch. A drawn frame, the owner's first
// polish or a zero timer leads to run(), whichever comes first. Once m_shown is set it stays set,
// even if the owner moves to another window.
AfterFrameQueue::AfterFrameQueue(QQuickItem *owner) : QObject(owner), m_owner(owner)
{
    connect(owner, &QQuickItem::windowChanged, this, &AfterFrameQueue::attach);
    attach(owner->window());
}

void AfterFrameQueue::attach(QQuickWindow *window)
{
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    if (window) {
        // frameSwapped may come from the render thread: hop to the GUI thread.
        connect(window, &QQuickWindow::frameSwapped, this, &AfterFrameQueue::frameDrawn,
                Qt::QueuedConnection);
    }
}

void AfterFrameQueue::schedule(std::function<void()> callback)
{
    m_pending.push_back(std::move(callback));
    if (!m_shown)
        m_owner->polish();
    // Only an exposed window can be relied on to draw the frame asked for; otherwise the timer
    // stands in for it.
    if (m_window && m_window->isExposed()) {
        m_window->update();
        return;
    }
    if (!m_runQueued) {
        m_runQueued = true;
        QTimer::singleShot(0, this, &AfterFrameQueue::run);
    }
}

void AfterFrameQueue::runOrSchedule(std::function<void()> callback)
{
    if (m_shown) {
        schedule(std::move(callback));
        return;
    }
    callback();
    m_owner->polish();
}

void AfterFrameQueue::runBeforeFirstFrame()
{
    if (!m_shown)
        run();
}

void AfterFrameQueue::frameDrawn()
{
    // A frame drawn while the owner is hidden does not end the first-frame phase.
    if (m_owner->window() && m_owner->isVisible())
        m_shown = true;
    run();
}

void AfterFrameQueue::run()
{
    m_runQueued = false;
    // Callbacks may schedule more; those wait for the next frame.
    auto callbacks = std::move(m_pending);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    m_pending.clear();
    for (auto &callback : callbacks)
        callback();
}

} // namespace sorin
