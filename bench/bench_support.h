// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace sorin::bench {

/// Where the input books are (made by bench/make-books) and which of them a run uses.
struct Books
{
    QString dir;

    QString manga1000() const;
    QString manga300() const;
    /// manga-300 locked by a user password, kLockedBookPassword.
    QString manga300Locked() const;
    QString text400() const;
    QString mixed60() const;
    /// The JPEG that page `pageNumber` (1-based) of the manga books wraps.
    QString mangaJpeg(int pageNumber) const;
    /// Whether every book is there; else prints what is missing.
    bool check() const;
};

/// The user password of the locked book (bench/make-books).
inline constexpr QStringView kLockedBookPassword = u"bench-password";

/// Options every benchmark takes from the command line.
struct Options
{
    Books books;
    int runs = 9; ///< interleaved rounds; the figures are medians over them
    QString mutool = QStringLiteral("mutool");
    QString pdftoppm = QStringLiteral("pdftoppm");
};

/// Milliseconds since `timer` was started, with sub-millisecond resolution.
double elapsedMs(const QElapsedTimer &timer);

/// Median of `values` (the mean of the middle two for an even count); NaN when empty.
double median(QList<double> values);

/// Runs `program` with `arguments`, its output discarded, and returns the wall time in ms from
/// start to exit, or NaN if it could not run or failed.
double timeProcessMs(const QString &program, const QStringList &arguments);

/// Runs every function of `variants` once per round for `rounds` rounds, in an order shuffled
/// anew each round (seeded, so runs repeat), so that a slow spell of a shared machine falls on
/// every variant alike. `variants[i]` returns one sample; the samples come back per variant.
QList<QList<double>> interleave(int rounds, const QList<std::function<double()>> &variants);

/// Per-round ratios a[i] / b[i], for ratios measured in the same round.
QList<double> ratios(const QList<double> &a, const QList<double> &b);

/// Peak and current resident memory of this process in MB, from /proc/self/status.
double peakResidentMb();
double residentMb();

/// Processes events, as the program's event loop does, until `done` holds or `timeoutMs` passes;
/// returns whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);

/// Prints one line to stdout at once (the driver script tees it).
void say(const QString &line);
QString ms(double value);
QString ratio(double value);

} // namespace sorin::bench
