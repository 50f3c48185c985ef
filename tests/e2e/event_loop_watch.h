// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

namespace e2e {

/// Whether a program's GUI thread keeps coming back to its event loop, watched through /proc on
/// a thread of its own: every two milliseconds it reads which system call the thread is in
/// (/proc/<pid>/task/<pid>/syscall) and how long it has run and waited for a processor
/// (schedstat). Qt's event loop waits for events in poll or ppoll; any other state, running
/// included, is time away from the loop.
///
/// A stretch away runs from the first sample that sees the thread away to the last one that does:
/// when the watch itself gets no processor for a while, whether the thread was back in its loop in
/// that gap is unknown, and a late watch is not the program's doing. Likewise the time the thread
/// waited for a processor within a stretch is taken off it.
class EventLoopWatch
{
public:
    explicit EventLoopWatch(qint64 pid);
    ~EventLoopWatch();
    EventLoopWatch(const EventLoopWatch &) = delete;
    EventLoopWatch &operator=(const EventLoopWatch &) = delete;

    /// Stops watching; a stretch away that has not ended counts up to its last sample.
    void stop();
    /// The longest stretch away from the event loop, less the processor waits within it, and
    /// that stretch's whole length, in milliseconds.
    qint64 longestAwayMs() const { return m_longestAway; }
    qint64 longestAwayWholeMs() const { return m_longestAwayWhole; }
    /// What the thread was seen doing in the longest stretch: its time on a processor, and the
    /// system calls it was in ("running" when in none), for the report of a failure.
    QString longestAwayDoing() const;
    /// How many samples were taken, and the longest gap between two of them in milliseconds.
    int samples() const { return m_samples; }
    qint64 longestSampleGapMs() const { return m_longestGap; }

private:
    void run(qint64 pid);

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_longestAway{0};
    std::atomic<qint64> m_longestAwayWhole{0};
    std::atomic<qint64> m_longestGap{0};
    std::atomic<int> m_samples{0};
    mutable std::mutex m_doingMutex;
    QString m_longestDoing;
    std::thread m_thread;
};

} // namespace e2e
