// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

namespace e2e {

/// How long a program's GUI thread takes to answer, watched from outside on a thread of its own:
/// the window gets a window manager's ping (_NET_WM_PING) a few times a second, and Qt answers each
/// one on the GUI thread as it handles the event, so a ping's round trip is at least as long as
/// the GUI thread was kept from its events. Also notes when the window is unmapped or destroyed.
class WindowPing
{
public:
    /// Starts pinging `window` on the X display of $DISPLAY.
    explicit WindowPing(quint32 window);
    ~WindowPing();
    WindowPing(const WindowPing &) = delete;
    WindowPing &operator=(const WindowPing &) = delete;

    /// Stops pinging, and waits until the figures below are final: a ping still unanswered then
    /// counts as answered now. The window is still watched for its unmapping.
    void stopPinging();
    /// Whether the X display could be reached.
    bool connected() const { return m_connected; }
    /// The pings answered (or left unanswered at stop()), the longest round trip among them and
    /// how many took longer than `limitMs`.
    int pings() const;
    qint64 longestMs() const;
    int slowerThan(qint64 limitMs) const;
    /// When the window was unmapped or destroyed (monotonicMs()), or -1 if it has not been.
    qint64 goneAt() const { return m_goneAt; }

private:
    void run(quint32 window);
    void record(qint64 roundTripMs);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pinging{true};
    std::atomic<bool> m_pingingStopped{false};
    std::atomic<bool> m_connected{false};
    std::atomic<qint64> m_goneAt{-1};
    /// Guards m_roundTrips.
    mutable std::mutex m_mutex;
    QList<qint64> m_roundTrips;
    std::thread m_thread;
};

} // namespace e2e
