// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bench_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace sorin::bench {

namespace {

// Marks a sample that could not be taken. median() drops it, ratios() carries it through the
// division, and ms() and ratio() print it as "-", so a failed round costs only its own sample.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shuffles of the interleaved rounds are the same from run to run.
constexpr quint32 kShuffleSeed = 20240601;

double statusFieldMb(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return kNaN;
    // The colon makes the whole field name match, not just a prefix of a longer one. A line with
    // "123456 kB" after it gives 123456 / 1024 = 120.5625 MB.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            // "VmHWM:	  123456 kB"
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return kNaN;
}

} // namespace

QString Books::manga1000() const
{
    return dir + u"/manga-1000.pdf"_s;
}

QString Books::manga300() const
{
    return dir + u"/manga-300.pdf"_s;
}

QString Books::manga300Locked() const
{
    return dir + u"/manga-300-locked.pdf"_s;
}

QString Books::text400() const
{
    return dir + u"/text-400.pdf"_s;
}

QString Books::mixed60() const
{
    return dir + u"/mixed-60.pdf"_s;
}

QString Books::mangaJpeg(int pageNumber) const
{
    // The number is zero-padded to four digits: page 7 is manga-0007.jpg.
    return dir + u"/pages/manga-%1.jpg"_s.arg(pageNumber, 4, 10, QChar(u'0'));
}

bool Books::check() const
{
    bool ok = true;
    // The JPEG of page 1000 stands for the whole set; the other page images are not looked at.
    for (const QString &path :
         {manga1000(), manga300(), manga300Locked(), text400(), mixed60(), mangaJpeg(1000)}) {
        if (!QFileInfo::exists(path)) {
            say(u"missing %1: run bench/make-books --out %2"_s.arg(path, dir));
            ok = false;
        }
    }
    return ok;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, because sorting the caller's list would break the round order that ratios() pairs
// samples by.
double median(QList<double> values)
{
    // NaN must go before the sort: it compares false with everything, which breaks the ordering
    // std::sort requires.
    values.removeIf([](double v) { return std::isnan(v); });
    if (values.isEmpty())
        return kNaN;
    std::sort(values.begin(), values.end());
    // {3, NaN, 1, 2} sorts to 1, 2, 3 with mid 1, giving 2; {4, 1, 2, 3} has mid 2 and gives (2 +
    // 3) / 2 = 2.5.
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double timeProcessMs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // -1 lifts the default 30-second limit, so slow renders are timed to their end. A program that
    // cannot start makes the wait return false.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return kNaN;
    return elapsedMs(timer);
}

QList<QList<double>> interleave(int rounds, const QList<std::function<double()>> &variants)
{
    QRandomGenerator random(kShuffleSeed);
    QList<QList<double>> samples(variants.size());
    QList<qsizetype> order(variants.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = 0; round < rounds; ++round) {
        // The generator outlives the round, so each shuffle continues its sequence. Only indices
        // are shuffled: samples[i] stays with variants[i], and its r-th entry comes from round r,
        // even when that is NaN.
        std::shuffle(order.begin(), order.end(), random);
        for (qsizetype i : std::as_const(order))
            samples[i].append(variants[i]());
    }
    return samples;
}

QList<double> ratios(const QList<double> &a, const QList<double> &b)
{
    QList<double> result;
    // Stops at the shorter list. NaN on either side makes that round's ratio NaN.
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        result.append(a[i] / b[i]);
    return result;
}

double peakResidentMb()
{
    // The kernel's high-water mark covers the process's whole life so far, not just the latest
    // benchmark.
    return statusFieldMb("VmHWM");
}

double residentMb()
{
    return statusFieldMb("VmRSS");
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // Every change a benchmark waits for arrives as an event, which wakes the loop at once; the
    // timer only wakes it to look at the deadline.
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(50);
    // The condition is tested before the deadline, so one that already holds returns true without
    // processing events.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // The benchmarks wait here instead of in a running event loop, where objects let go with
        // deleteLater (list delegates that scrolled away) would be deleted: delete them as the
        // program's own loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString ms(double value)
{
    // Two decimals below 10, one from there on: 4.237 prints as 4.24, 123.46 as 123.5.
    return std::isnan(value) ? u"-"_s : QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString ratio(double value)
{
    return std::isnan(value) ? u"-"_s : QString::number(value, 'f', 2) + u'x';
}

} // namespace sorin::bench
