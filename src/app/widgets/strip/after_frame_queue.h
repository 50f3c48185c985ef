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
/// this way, never during the layout itself.
///
/// Until a frame has shown the item there is nothing on screen to keep consistent, and waiting
/// would show one frame of what was there before (a page count of 0, the previous book's page
/// width): the callbacks then run in the polish of the item's first frame instead, so that this
/// frame already lays out what they publish. The owner calls runBeforeFirstFrame() from its
/// updatePolish(). Without a window they also run on the next turn of the event loop.
class SORIN_APP_EXPORT AfterFrameQueue : public QObject
{
    Q_OBJECT
public:
    explicit AfterFrameQueue(QQuickItem *owner);
    void schedule(std::function<void()> callback);
    /// For a value that comes from outside any layout (the page count, from the document): before
    /// a frame has shown the owner it runs at once and the owner is polished, so that its
    /// updatePolish() can bring what is built from the value into that first frame; afterwards
    /// it waits as schedule() does.
    void runOrSchedule(std::function<void()> callback);
    /// Runs the callbacks now if no frame has shown the owner yet; for its updatePolish().
    void runBeforeFirstFrame();
    /// Whether a frame has been drawn while the owner was in a window and visible.
    bool shown() const { return m_shown; }

private:
    void run();
    void frameDrawn();
    void attach(QQuickWindow *window);

    QQuickItem *m_owner;
    QPointer<QQuickWindow> m_window;
    std::vector<std::function<void()>> m_pending;
    bool m_runQueued = false;
    bool m_shown = false;
};

} // namespace sorin
