// SPDX-License-Identifier: AGPL-3.0-or-later
#include "event_loop_watch.h"

#include "x_session.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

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
} // namespace

EventLoopWatch::EventLoopWatch(qint64 pid) : m_thread([this, pid] { run(pid); }) {}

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

void EventLoopWatch::run(qint64 pid)
{
    const QString thread = u"/proc/%1/task/%1/"_s.arg(pid);
    // The system calls the event loop waits in (poll is not there on every architecture).
    QList<QByteArray> waits{QByteArray::number(SYS_ppoll)};
#ifdef SYS_poll
    waits.append(QByteArray::number(SYS_poll));
#endif
    qint64 awaySince = -1; // when the current stretch away began, or -1 in the loop
    qint64 waitedBefore = 0; // the processor wait (ns) when it began
    const auto endStretch = [&](qint64 now, qint64 waitedNs) {
        const qint64 whole = now - awaySince;
        const qint64 net = whole - (waitedNs - waitedBefore) / 1'000'000;
        if (net > m_longestAway) {
            m_longestAway = net;
            m_longestAwayWhole = whole;
        }
        awaySince = -1;
    };
    qint64 waitedNs = 0;
    while (!m_stop) {
        const QByteArray call = readProcFile(thread + u"syscall"_s);
        const QList<QByteArray> schedule = readProcFile(thread + u"schedstat"_s).split(' ');
        const qint64 now = monotonicMs();
        if (call.isEmpty() || schedule.size() < 2)
            break; // the program has ended
        waitedNs = schedule[1].toLongLong();
        ++m_samples;
        const QByteArray number = call.left(call.indexOf(' '));
        const bool inLoop = waits.contains(number);
        if (!inLoop && awaySince < 0) {
            awaySince = now;
            waitedBefore = waitedNs;
        } else if (inLoop && awaySince >= 0) {
            endStretch(now, waitedNs);
        }
        std::this_thread::sleep_for(kSamplePeriod);
    }
    if (awaySince >= 0)
        endStretch(monotonicMs(), waitedNs);
}

} // namespace e2e
