// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

class QTimer;

namespace sorin {

/// A scroll that ends closer than this to its snap position is not animated.
inline constexpr double kSnapTolerance = 0.01;
/// A tapped item this close to its snap position (logical pixels) is shown already.
inline constexpr double kTapShownDistance = 0.5;
/// How long a new list ignores scroll ends at most if no frame has been drawn.
inline constexpr int kSnapStartingMs = 10;

/// The item a scroll ending at `offset` settles on: ceil((offset - unit/2) / unit), clamped to
/// 0 .. count - 1, so an offset exactly half an item past a snap position belongs to the lower
/// index. None when the list has no items or the offset is not a number.
SORIN_APP_EXPORT std::optional<qint64> snapIndex(double offset, double unit, qint64 count);

/// `index` clamped to 0 .. count - 1; none when the list has no items.
SORIN_APP_EXPORT std::optional<qint64> clampItemIndex(qint64 index, qint64 count);

/// The offset of item `index`'s snap position: index x unit. Every place that turns an item's index
/// into a scroll offset (a snap, a jump to a page, the focused item kept in view) goes through it.
SORIN_APP_EXPORT double snapTarget(qint64 index, double unit);

/// Whether a list at `offset` is far enough from `target` to animate there.
SORIN_APP_EXPORT bool needsSnapAnimation(double offset, double target);

/// What a list does after a scroll end or a tap: report a newly focused item, animate to a target.
struct SnapDecision
{
    std::optional<qint64> report;
    std::optional<double> animateTo;
    friend bool operator==(const SnapDecision &, const SnapDecision &) = default;
};

/// The snapping of one page list: keeps the last reported index and the starting flag (set at
/// creation, cleared by the first drawn frame or after 10 ms, whichever comes first; scroll ends
/// while it is set are ignored). The list calls scrollEnded() or itemTapped() and follows the
/// focusReported and animationRequested (or, with reduced motion, moveRequested) signals,
/// emitted in that order.
class SORIN_APP_EXPORT SnapController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY unitChanged FINAL)
    Q_PROPERTY(qint64 count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged FINAL)
    /// -1 until an index has been reported.
    Q_PROPERTY(
            qint64 lastReportedIndex READ lastReportedIndex NOTIFY lastReportedIndexChanged FINAL)
    /// Whether the user asks for reduced motion: the list goes straight to where it snaps.
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY
                       reducedMotionChanged FINAL)
public:
    explicit SnapController(QObject *parent = nullptr);

    double unit() const { return m_unit; }
    void setUnit(double unit);
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    bool starting() const { return m_starting; }
    qint64 lastReportedIndex() const { return m_lastReported.value_or(-1); }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);

    /// A scroll of the list itself ended at `offset`; updates the last reported index.
    SnapDecision decideScrollEnd(double offset);
    /// A jump asked for by the reader (a page button, a key, the go-to-page dialog) showed
    /// `offset`: decided as a scroll end, also while the list is starting. The starting flag
    /// keeps the list's own first positioning from counting as a scroll; a jump asked for in
    /// that moment (the page count reaches the reader before the strip's first frame) is the
    /// reader's request, and is not lost.
    SnapDecision decideJump(double offset);
    /// Item `index` was tapped with the list at `offset`: it is focused and animated to without
    /// the tolerance test, unless the list shows it already, less than half a pixel off (the list
    /// holds a position rounded to a whole pixel): an animation would then only shift the pages
    /// by a fraction of a pixel, blurring them and redrawing the window for 500 ms.
    SnapDecision decideItemTap(qint64 index, double offset);
    /// The list's count changed (its book was opened again with another page count) and it now
    /// shows `offset`, where it kept the item last reported, brought within its new range. Where
    /// that is another item (the reported one is past the new end, or the spread there pairs
    /// other pages), the item shown is reported; nothing is animated. A NaN `offset` (the list was
    /// moving and kept nothing) decides nothing.
    SnapDecision decideCountChange(double offset);

    /// decideScrollEnd(), followed by the signals it calls for.
    Q_INVOKABLE void scrollEnded(double offset);
    /// decideJump(), followed by the signals it calls for.
    Q_INVOKABLE void jumped(double offset);
    /// decideItemTap(), followed by the signals it calls for.
    Q_INVOKABLE void itemTapped(qint64 index, double offset);
    /// decideCountChange(), followed by the signal it calls for.
    Q_INVOKABLE void countChangedAt(double offset);
    /// The list's scroll bar was pressed or let go at `offset`: let go, the scroll has ended there.
    Q_INVOKABLE void scrollBarPressed(bool pressed, double offset);
    /// The list's first frame has been drawn: scroll ends count from now on.
    Q_INVOKABLE void frameDrawn();
    /// The offset of the item last reported in focus (the first item before any) in a list of
    /// `unit` wide items: where a new unit or a new book keeps the list. The unit is the list's
    /// own, passed in: in the handler of a new unit, this controller's `unit` binding may not
    /// have followed yet, and the old unit would put the list on another item.
    Q_INVOKABLE double reportedItemOffset(double unit) const
    {
        return snapTarget(std::max<qint64>(0, lastReportedIndex()), unit);
    }
    /// The list's width: as wide as its `count` items of `unit` width, at most `available`. (All
    /// inputs are arguments, so that a QML binding follows each of them.)
    Q_INVOKABLE static double extentWithin(qint64 count, double unit, double available);
    /// The largest offset of a list `viewWidth` wide: its items (count x unit) less the view.
    Q_INVOKABLE static double maxOffset(qint64 count, double unit, double viewWidth);

Q_SIGNALS:
    void unitChanged();
    void countChanged();
    void startingChanged();
    void lastReportedIndexChanged();
    /// The list settled on, or a tap focused, item `index`: report page index + 1.
    void focusReported(qint64 index);
    /// Animate the list to `offset` (500 ms, ease).
    void animationRequested(double offset);
    /// Show `offset` at once: where the list snaps, with reduced motion.
    void moveRequested(double offset);
    void reducedMotionChanged();

private:
    std::optional<qint64> takeReport(qint64 index);
    void emitDecision(const SnapDecision &decision);

    double m_unit = 0;
    qint64 m_count = 0;
    bool m_starting = true;
    bool m_reducedMotion = false;
    std::optional<qint64> m_lastReported;
    QTimer *m_startTimer;
};

} // namespace sorin
