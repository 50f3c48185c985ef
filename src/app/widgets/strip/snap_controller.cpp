// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/snap_controller.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace sorin {

// Turns scroll offsets into item indices and back, and decides after a scroll, jump, tap or count
// change what to report and where to move. The invokable entry points pass the offset to a decide
// function, which finds the index, records it through takeReport() and returns a SnapDecision;
// emitDecision() turns that into signals. The decide functions update the last reported index
// themselves, so a caller that drops the returned decision loses that report.
std::optional<qint64> snapIndex(double offset, double unit, qint64 count)
{
    // With a unit of 100, offset 150 gives ceil(1.0) = 1, while 151 gives ceil(1.01) = 2.
    const double index = std::ceil((offset - unit / 2) / unit);
    // Offset 0 with unit 0 is 0/0 and ends here. Both range tests below are false for NaN, so it
    // would otherwise reach the integer cast, where its result is undefined.
    if (count <= 0 || std::isnan(index))
        return std::nullopt;
    if (index < 0)
        return 0;
    // Compared as doubles before the cast, so an infinite index (a positive offset over a zero
    // unit) becomes the last item instead of overflowing the conversion.
    if (index > double(count - 1))
        return count - 1;
    return qint64(index);
}

std::optional<qint64> clampItemIndex(qint64 index, qint64 count)
{
    if (count <= 0)
        return std::nullopt;
    return std::clamp<qint64>(index, 0, count - 1);
}

double snapTarget(qint64 index, double unit)
{
    return double(index) * unit;
}

bool needsSnapAnimation(double offset, double target)
{
    return std::abs(offset - target) > kSnapTolerance;
}

SnapController::SnapController(QObject *parent) : QObject(parent), m_startTimer(new QTimer(this))
{
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &SnapController::frameDrawn);
    m_startTimer->start(kSnapStartingMs);
}

void SnapController::setUnit(double unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    Q_EMIT unitChanged();
}

void SnapController::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged();
}

void SnapController::frameDrawn()
{
    // Runs for the first frame and for the timer's timeout alike; whichever comes second finds the
    // flag cleared and emits nothing.
    m_startTimer->stop();
    if (!m_starting)
        return;
    m_starting = false;
    Q_EMIT startingChanged();
}

std::optional<qint64> SnapController::takeReport(qint64 index)
{
    // An empty optional equals no index, so the first report goes through even for item 0.
    if (m_lastReported == index)
        return std::nullopt;
    m_lastReported = index;
    Q_EMIT lastReportedIndexChanged();
    return index;
}

SnapDecision SnapController::decideScrollEnd(double offset)
{
    // Returns before takeReport(), so the ignored item can still be reported by a later scroll
    // end.
    if (m_starting)
        return {};
    return decideJump(offset);
}

SnapDecision SnapController::decideJump(double offset)
{
    const std::optional<qint64> index = snapIndex(offset, m_unit, m_count);
    if (!index)
        return {};
    SnapDecision decision{takeReport(*index), std::nullopt};
    const double target = snapTarget(*index, m_unit);
    if (needsSnapAnimation(offset, target))
        decision.animateTo = target;
    return decision;
}

SnapDecision SnapController::decideItemTap(qint64 index, double offset)
{
    const std::optional<qint64> clamped = clampItemIndex(index, m_count);
    if (!clamped)
        return {};
    const double target = snapTarget(*clamped, m_unit);
    // The distance only decides the animation; the tapped item is reported in either case if it
    // differs from the last one.
    const bool shown = std::abs(offset - target) < kTapShownDistance;
    return {takeReport(*clamped), shown ? std::nullopt : std::optional<double>(target)};
}

SnapDecision SnapController::decideCountChange(double offset)
{
    if (!m_lastReported)
        return {}; // nothing reported yet: the reader's page is still the one the list shows
    const std::optional<qint64> index = snapIndex(offset, m_unit, m_count);
    if (!index)
        return {};
    return {takeReport(*index), std::nullopt};
}

void SnapController::emitDecision(const SnapDecision &decision)
{
    if (decision.report)
        Q_EMIT focusReported(*decision.report);
    if (!decision.animateTo)
        return;
    if (m_reducedMotion)
        Q_EMIT moveRequested(*decision.animateTo);
    else
        Q_EMIT animationRequested(*decision.animateTo);
}

void SnapController::setReducedMotion(bool reduced)
{
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    Q_EMIT reducedMotionChanged();
}

void SnapController::scrollEnded(double offset)
{
    emitDecision(decideScrollEnd(offset));
}

void SnapController::jumped(double offset)
{
    emitDecision(decideJump(offset));
}

void SnapController::scrollBarPressed(bool pressed, double offset)
{
    // A press decides nothing. Letting go takes the scroll end path, so it too is ignored while
    // the list is starting.
    if (!pressed)
        scrollEnded(offset);
}

void SnapController::itemTapped(qint64 index, double offset)
{
    emitDecision(decideItemTap(index, offset));
}

void SnapController::countChangedAt(double offset)
{
    emitDecision(decideCountChange(offset));
}

double SnapController::maxOffset(qint64 count, double unit, double viewWidth)
{
    // Ten items of 100 in a view of 300 give 700; a view wider than its items gives 0, not a
    // negative range.
    return std::max(0.0, double(count) * unit - viewWidth);
}

double SnapController::extentWithin(qint64 count, double unit, double available)
{
    return std::max(0.0, std::min(double(count) * unit, available));
}

} // namespace sorin
