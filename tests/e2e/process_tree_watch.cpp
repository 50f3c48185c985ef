// SPDX-License-Identifier: AGPL-3.0-or-later
#include "process_tree_watch.h"

#include "x_session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {
/// How often the resident sizes are summed: a peak that lasts as long as one bitmap's allocation
/// is seen.
constexpr auto kSamplePeriod = std::chrono::milliseconds(5);
/// New children are looked for every this many samples.
constexpr int kSamplesPerChildSearch = 4;

QByteArray readProcFile(const QString &path)
{
    // A process can vanish between two reads, so a failed open is an ordinary result: the empty
    // array makes statFields() return no fields, which hasEnded() takes as ended.
    QFile file(path);
    // /proc files have no size: read until the end.
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

/// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces: the state
/// is field 0 there, the start time field 19.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProcFile(u"/proc/%1/stat"_s.arg(pid));
    // The name may hold a ')' too, so only the last one closes it: "7 (a) b) S 1" gives "S" and
    // "1". The +2 skips the bracket and the space after it.
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
}
} // namespace

ProcessTreeWatch::ProcessTreeWatch(qint64 rootPid, qint64 ceilingBytes) : m_ceiling(ceilingBytes)
{
    const QList<QByteArray> fields = statFields(rootPid);
    // A root already gone gets start time 0 and counts as ended from the start. The list is filled
    // before the thread that reads it starts.
    m_members.append({rootPid, fields.value(19).toLongLong(), fields.isEmpty()});
    m_thread = std::thread([this] { run(); });
}

ProcessTreeWatch::~ProcessTreeWatch()
{
    // Must come before the join: run() leaves its loop only on this flag.
    m_stop = true;
    m_thread.join();
}

int ProcessTreeWatch::processesSeen() const
{
    // Ended members stay in the list, so this counts past processes as well as running ones.
    const std::lock_guard lock(m_mutex);
    return int(m_members.size());
}

bool ProcessTreeWatch::hasEnded(const Member &member)
{
    const QList<QByteArray> fields = statFields(member.pid);
    // The size test comes first because it guards the indexing of fields 0 and 19.
    return fields.size() < 20 || fields[0] == "Z" || fields[0] == "X"
           || fields[19].toLongLong() != member.startTime;
}

void ProcessTreeWatch::findChildren()
{
    QList<Member> members;
    {
        // Work on a copy, so that the walk through /proc does not hold the lock. It cannot go
        // stale, as only the watch thread changes the list.
        const std::lock_guard lock(m_mutex);
        members = m_members;
    }
    QList<Member> found;
    // Children found here are not searched in this pass; their own children turn up in the next
    // one.
    for (const Member &member : members) {
        if (member.ended)
            continue;
        // Each thread of a process lists the children it started.
        const QString tasks = u"/proc/%1/task"_s.arg(member.pid);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QList<QByteArray> children =
                    readProcFile(tasks + u'/' + task + u"/children"_s).simplified().split(' ');
            for (const QByteArray &child : children) {
                const qint64 pid = child.toLongLong();
                // An empty list still splits into one empty entry, which converts to 0 and is
                // skipped here.
                if (pid <= 0)
                    continue;
                const QList<QByteArray> fields = statFields(pid);
                const Member candidate{pid, fields.value(19).toLongLong(), false};
                const auto same = [&](const Member &m) {
                    return m.pid == candidate.pid && m.startTime == candidate.startTime;
                };
                // The same id with another start time is a new process and is added.
                if (fields.size() >= 20 && std::none_of(members.begin(), members.end(), same)
                    && std::none_of(found.begin(), found.end(), same))
                    found.append(candidate);
            }
        }
    }
    const std::lock_guard lock(m_mutex);
    m_members += found;
}

qint64 ProcessTreeWatch::sample()
{
    static const qint64 pageSize = sysconf(_SC_PAGESIZE);
    const std::lock_guard lock(m_mutex);
    qint64 total = 0;
    for (Member &member : m_members) {
        if (member.ended)
            continue;
        // statm: size, then resident pages.
        const QList<QByteArray> statm =
                readProcFile(u"/proc/%1/statm"_s.arg(member.pid)).split(' ');
        // Checked after statm is read: if the process ended or its id was reused meanwhile, the
        // figure may not be its own and is dropped.
        if (hasEnded(member)) {
            member.ended = true;
            continue;
        }
        // With 4096-byte pages, "5000 1200 ..." adds 1200 * 4096 = 4915200 bytes. Pages shared
        // between members count once for each.
        total += statm.value(1).toLongLong() * pageSize;
    }
    return total;
}

void ProcessTreeWatch::run()
{
    for (int round = 0; !m_stop; ++round) {
        if (round % kSamplesPerChildSearch == 0)
            findChildren();
        const qint64 total = sample();
        if (total > m_peak)
            m_peak = total;
        if (total > m_ceiling && !m_killed) {
            // Limits the ceiling to one kill. killAll() takes m_mutex, which is not recursive, so
            // it must be called without the lock.
            m_killed = true;
            killAll();
        }
        {
            const std::lock_guard lock(m_mutex);
            const bool allEnded = std::all_of(m_members.begin(), m_members.end(),
                                              [](const Member &m) { return m.ended; });
            // Only the first time is kept, and it is when the end was noticed, so it can trail the
            // real end by about one round.
            if (allEnded && m_allEndedAt < 0)
                m_allEndedAt = monotonicMs();
        }
        std::this_thread::sleep_for(kSamplePeriod);
    }
}

qint64 ProcessTreeWatch::waitUntilGone(int timeoutMs)
{
    const qint64 deadline = monotonicMs() + timeoutMs;
    // With a timeout of 0 this returns the current state at once.
    while (m_allEndedAt < 0 && monotonicMs() < deadline)
        std::this_thread::sleep_for(kSamplePeriod);
    return m_allEndedAt;
}

void ProcessTreeWatch::killAll()
{
    const std::lock_guard lock(m_mutex);
    for (const Member &member : m_members) {
        // The ended flag is as old as the last sample, so /proc is asked again just before the
        // signal, lest it reach a later process with the same id.
        if (!member.ended && !hasEnded(member))
            ::kill(pid_t(member.pid), SIGKILL);
    }
}

} // namespace e2e
