// SPDX-License-Identifier: AGPL-3.0-or-later
#include "event_loop_watch.h"

#include "x_session.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {
constexpr auto kSamplePeriod = std::chrono::milliseconds(2);

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

/// One look at the thread.
struct Sample
{
    qint64 atMs = 0;
    qint64 ranNs = 0; // on a processor, since the thread began
    qint64 waitedNs = 0; // waiting for one
};

/// Asks for the processor ahead of ordinary processes where the system allows it, so that a busy
/// machine delays the watch less; without the right to, the watch runs as it is.
void preferThisThread()
{
    sched_param param{};
    param.sched_priority = 1;
    static_cast<void>(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param));
}
} // namespace

EventLoopWatch::EventLoopWatch(qint64 pid) : m_thread([this, pid] { run(pid); }) { }

EventLoopWatch::~EventLoopWatch()
{
    stop();
}

void EventLoopWatch::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString EventLoopWatch::longestAwayDoing() const
{
    std::lock_guard lock(m_doingMutex);
    return m_longestDoing;
}

void EventLoopWatch::run(qint64 pid)
{
    preferThisThread();
    const QString thread = u"/proc/%1/task/%1/"_s.arg(pid);
    // The system calls the event loop waits in (poll is not there on every architecture).
    QList<QByteArray> waits{QByteArray::number(SYS_ppoll)};
#ifdef SYS_poll
    waits.append(QByteArray::number(SYS_poll));
#endif
    bool away = false;
    Sample first; // the stretch's first sample away
    Sample last; // and its last
    QStringList calls; // the system calls seen in it
    const auto endStretch = [&] {
        const qint64 whole = last.atMs - first.atMs;
        const qint64 net = whole - (last.waitedNs - first.waitedNs) / 1'000'000;
        if (net > m_longestAway) {
            m_longestAway = net;
            m_longestAwayWhole = whole;
            std::lock_guard lock(m_doingMutex);
            m_longestDoing =
                    u"%1 ms on a processor, in %2"_s.arg((last.ranNs - first.ranNs) / 1'000'000)
                            .arg(calls.join(u", "_s));
        }
        away = false;
        calls.clear();
    };
    qint64 previousAt = -1;
    while (!m_stop) {
        const QByteArray call = readProcFile(thread + u"syscall"_s);
        const QList<QByteArray> schedule = readProcFile(thread + u"schedstat"_s).split(' ');
        const qint64 now = monotonicMs();
        if (call.isEmpty() || schedule.size() < 2)
            break; // the program has ended
        if (previousAt >= 0 && now - previousAt > m_longestGap)
            m_longestGap = now - previousAt;
        previousAt = now;
        const Sample sample{now, schedule[0].toLongLong(), schedule[1].toLongLong()};
        ++m_samples;
        // "running", or the call's number followed by its arguments.
        const QByteArray number = call.trimmed().split(' ').constFirst();
        if (waits.contains(number)) {
            if (away)
                endStretch();
        } else {
            if (!away) {
                away = true;
                first = sample;
            }
            last = sample;
            const QString name = QString::fromLatin1(number);
            if (!calls.contains(name))
                calls.append(name);
        }
        std::this_thread::sleep_for(kSamplePeriod);
    }
    if (away)
        endStretch();
}

} // namespace e2e
