// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>

namespace e2e {

/// A program and every process it starts, watched through /proc on a thread of its own: their
/// resident sizes summed every few milliseconds, the peak of that sum, and whether each of them
/// has ended. A tree that grows past a ceiling is killed there, so that a runaway program cannot
/// take the machine's memory from everything else on it.
class ProcessTreeWatch
{
public:
    ProcessTreeWatch(qint64 rootPid, qint64 ceilingBytes);
    ~ProcessTreeWatch();
    ProcessTreeWatch(const ProcessTreeWatch &) = delete;
    ProcessTreeWatch &operator=(const ProcessTreeWatch &) = delete;

    /// The largest sum of resident sizes seen so far.
    qint64 peakBytes() const { return m_peak; }
    /// Whether the tree grew past the ceiling and was killed.
    bool killedAtCeiling() const { return m_killed; }
    /// How many processes the tree has had, the program included.
    int processesSeen() const;
    /// Waits up to `timeoutMs` for every process the tree has had to end; returns when the last
    /// of them ended (monotonicMs()), or -1 when some are still running.
    qint64 waitUntilGone(int timeoutMs);
    /// Kills every process of the tree that is still running.
    void killAll();

private:
    /// One process of the tree: its id and its start time, which tells it apart from a later
    /// process given the same id.
    struct Member
    {
        qint64 pid = 0;
        qint64 startTime = 0;
        bool ended = false;
    };

    void run();
    void findChildren();
    /// The sum of the resident sizes of the members still running; marks the ended ones.
    qint64 sample();
    /// Whether `member` has ended (gone from /proc, a zombie, or its id reused).
    static bool hasEnded(const Member &member);

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::atomic<bool> m_killed{false};
    std::atomic<qint64> m_allEndedAt{-1};
    qint64 m_ceiling;
    /// Guards m_members.
    mutable std::mutex m_mutex;
    QList<Member> m_members;
    std::thread m_thread;
};

} // namespace e2e
