// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace e2e {

/// Whether a program's GUI thread keeps coming back to its event loop, watched through /proc on
/// a thread of its own: every two milliseconds it reads which system call the thread is in
/// (/proc/<pid>/task/<pid>/syscall) and how long it has waited for a processor (schedstat). Qt's
/// event loop waits for events in poll or ppoll; any other state, running included, is time away
/// from the loop. A stretch away counts less the time the thread spent waiting for a processor,
/// which on a loaded machine is the machine's doing, not the program's.
class EventLoopWatch
{
public:
    explicit EventLoopWatch(qint64 pid);
    ~EventLoopWatch();
    EventLoopWatch(const EventLoopWatch &) = delete;
    EventLoopWatch &operator=(const EventLoopWatch &) = delete;

    /// Stops watching; a stretch away that has not ended counts up to now.
    void stop();
    /// The longest stretch away from the event loop, less the processor waits within it, and
    /// that stretch's whole length, in milliseconds.
    qint64 longestAwayMs() const { return m_longestAway; }
    qint64 longestAwayWholeMs() const { return m_longestAwayWhole; }
    /// How many samples were taken.
    int samples() const { return m_samples; }

private:
    void run(qint64 pid);

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longestAway{0};
    std::atomic<qint64> m_longestAwayWhole{0};
    std::atomic<int> m_samples{0};
    std::thread m_thread;
};

} // namespace e2e
