// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/snap_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace sorin;

// Checks how a list offset becomes an item index, and what the controller reports and animates
// after a scroll, tap, jump or change of count. The decide calls return a SnapDecision, with an
// index to report and an offset to animate to, either of which may be empty, while scrollEnded and
// itemTapped are watched through signals. Both kinds of call share the last reported index, so the
// order of calls within a slot matters. A controller also begins in a starting state, in which
// ended scrolls are ignored until a frame is drawn or the state runs out.
Q_DECLARE_METATYPE(SnapDecision)

namespace {

// Drawing a frame ends the starting state; without it scrollEnded would do nothing. The controller
// is a QObject, which can be neither copied nor moved, hence the pointer.
std::unique_ptr<SnapController> startedController(double unit, qint64 count)
{
    auto snap = std::make_unique<SnapController>();
    snap->setUnit(unit);
    snap->setCount(count);
    snap->frameDrawn();
    return snap;
}

} // namespace

/// Snapping a page list to whole items after a scroll ends or an item is tapped.
class TestSnapController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The nearest item wins and a tie goes down: 450 / 300 = 1.5 gives 1, while 800 / 300 = 2.67
    // gives 3. Offsets outside the list, infinity included, are brought to the first or last item.
    // An empty list or an offset that is not a number gives no index at all.
    void index_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("unit");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("index"); // -1: none

        QTest::newRow("start") << 0.0 << 300.0 << 10LL << 0LL;
        QTest::newRow("exact half goes to the lower index") << 150.0 << 300.0 << 10LL << 0LL;
        QTest::newRow("just past half") << 151.0 << 300.0 << 10LL << 1LL;
        QTest::newRow("second half point") << 450.0 << 300.0 << 10LL << 1LL;
        QTest::newRow("jump off the grid") << 800.0 << 300.0 << 10LL << 3LL;
        QTest::newRow("negative") << -400.0 << 300.0 << 10LL << 0LL;
        QTest::newRow("beyond the end") << 9000.0 << 300.0 << 10LL << 9LL;
        QTest::newRow("infinitely far") << qInf() << 300.0 << 10LL << 9LL;
        QTest::newRow("spread extent") << 611.0 * 4 << 611.0 << 5LL << 4LL;
        QTest::newRow("one item") << 700.0 << 300.0 << 1LL << 0LL;
        QTest::newRow("no items") << 0.0 << 300.0 << 0LL << -1LL;
        QTest::newRow("offset not a number") << qQNaN() << 300.0 << 10LL << -1LL;
    }
    void index()
    {
        QFETCH(double, offset);
        QFETCH(double, unit);
        QFETCH(qint64, count);
        QFETCH(qint64, index);
        QCOMPARE(snapIndex(offset, unit, count).value_or(-1), index);
    }

    // Each row follows a first report of item 0, so rows that settle there expect no report. An
    // animation is due only when the offset is more than 0.01 from the item: 600.009 is 0.009 away
    // and stays, 599.989 is 0.011 away and moves to 600.
    void scrollEnds_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<SnapDecision>("decision");

        QTest::newRow("on item 0 (already reported)") << 0.0 << SnapDecision{};
        QTest::newRow("back to item 0 at half") << 150.0 << SnapDecision{{}, 0.0};
        QTest::newRow("on to item 1") << 151.0 << SnapDecision{1, 300.0};
        QTest::newRow("jump to 800: page 4") << 800.0 << SnapDecision{3, 900.0};
        QTest::newRow("within 0.01: no animation") << 600.009 << SnapDecision{2, {}};
        QTest::newRow("exactly 0.01 away: no animation") << 0.01 << SnapDecision{};
        QTest::newRow("0.011 away animates") << 599.989 << SnapDecision{2, 600.0};
        QTest::newRow("negative") << -50.0 << SnapDecision{{}, 0.0};
        QTest::newRow("beyond the end") << 5000.0 << SnapDecision{9, 2700.0};
    }
    void scrollEnds()
    {
        QFETCH(double, offset);
        QFETCH(SnapDecision, decision);
        auto snap = startedController(300, 10);
        QCOMPARE(snap->decideScrollEnd(0), (SnapDecision{0, {}})); // the first report
        const SnapDecision actual = snap->decideScrollEnd(offset);
        QCOMPARE(actual.report, decision.report);
        QCOMPARE(actual.animateTo.has_value(), decision.animateTo.has_value());
        // The target is read only when one is expected; the line above has made sure that both
        // sides have one.
        if (decision.animateTo)
            QCOMPARE(*actual.animateTo, *decision.animateTo);
    }

    // 310 reports item 1, 300 is still item 1 and stays silent, -10 is brought to item 0, and 290
    // rounds to item 1 again: three reports for four scrolls.
    void reportsOnlyWhenTheIndexChanges()
    {
        auto snap = startedController(300, 10);
        QSignalSpy reports(snap.get(), &SnapController::focusReported);
        snap->scrollEnded(310);
        snap->scrollEnded(300);
        snap->scrollEnded(-10);
        snap->scrollEnded(290);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.at(0).at(0).toLongLong(), 1);
        QCOMPARE(reports.at(1).at(0).toLongLong(), 0);
        QCOMPARE(reports.at(2).at(0).toLongLong(), 1);
        QCOMPARE(snap->lastReportedIndex(), 1);
        // A new unit keeps the list at the reported item: its index x the new unit, whatever
        // unit the controller still holds.
        QCOMPARE(snap->reportedItemOffset(300), 300.0);
        QCOMPARE(snap->reportedItemOffset(416), 416.0);
    }

    void reportComesBeforeTheAnimation()
    {
        auto snap = startedController(300, 10);
        QStringList order;
        connect(snap.get(), &SnapController::focusReported, this,
                [&] { order << QStringLiteral("report"); });
        connect(snap.get(), &SnapController::animationRequested, this,
                [&] { order << QStringLiteral("animate"); });
        // 800 is off the grid and nearest to a new item, 3, so this one scroll causes both
        // signals.
        snap->scrollEnded(800);
        QCOMPARE(order, QStringList({QStringLiteral("report"), QStringLiteral("animate")}));
    }

    void emptyListSettlesNowhere()
    {
        auto snap = startedController(300, 0);
        QSignalSpy reports(snap.get(), &SnapController::focusReported);
        QSignalSpy animations(snap.get(), &SnapController::animationRequested);
        snap->scrollEnded(450);
        snap->itemTapped(0, 0);
        QCOMPARE(reports.size() + animations.size(), 0);
        QCOMPARE(snap->lastReportedIndex(), -1);
        QCOMPARE(snap->reportedItemOffset(300), 0.0); // none reported: the first item
    }

    // A book opened again with another page count: the list shows the reported item brought
    // within its new range (the QML list clamps the offset), and that item is reported.
    void countChange_data()
    {
        QTest::addColumn<qint64>("reported"); // -1: none yet
        QTest::addColumn<qint64>("count");
        QTest::addColumn<double>("shown");
        QTest::addColumn<SnapDecision>("decision");

        QTest::newRow("longer book: page 3 stays")
                << qint64(2) << qint64(20) << 600.0 << SnapDecision{};
        QTest::newRow("shorter than page 5: the last page")
                << qint64(4) << qint64(2) << 300.0 << SnapDecision{1, {}};
        // A spread shows two items of 300, so a list of 4 can scroll no further than 4 x 300 - 600
        // = 600. That offset is item 2, although the last item is 3.
        QTest::newRow("spread of 4 pages at page 5: pages 3 and 4")
                << qint64(4) << qint64(4) << 600.0 << SnapDecision{2, {}};
        QTest::newRow("nothing reported yet: page 1 stays")
                << qint64(-1) << qint64(2) << 0.0 << SnapDecision{};
        // An offset that is not a number stands for a moving list, and the reported item is kept
        // even though it lies past the new end.
        QTest::newRow("the list was moving: left alone")
                << qint64(4) << qint64(2) << qQNaN() << SnapDecision{};
    }
    void countChange()
    {
        QFETCH(qint64, reported);
        QFETCH(qint64, count);
        QFETCH(double, shown);
        QFETCH(SnapDecision, decision);
        auto snap = startedController(300, 10);
        // A tap is used only to set the last reported index. It is skipped for -1, since a tap on
        // a negative item is brought to item 0 and would report it.
        if (reported >= 0)
            snap->decideItemTap(reported, 0);
        snap->setCount(count);
        QCOMPARE(snap->decideCountChange(shown), decision);
        // Without a report in the decision the index must be what it was, -1 included.
        QCOMPARE(snap->lastReportedIndex(), decision.report.value_or(reported));
    }

    // A tap animates to the item without the 0.01 test, but not when the list shows it already,
    // a fraction of a pixel off (the list rounds its position: a double-click's first tap then
    // slid the zoomed pages by 0.2 px for 500 ms).
    void tapFocusesAndAnimatesUnlessShown()
    {
        auto snap = startedController(300, 10);
        QCOMPARE(snap->decideItemTap(4, 0), (SnapDecision{4, 1200.0}));
        // The item is already reported, so only the animation remains. One pixel off still
        // animates, while the 0.3 and 0.4 of the next two taps do not.
        QCOMPARE(snap->decideItemTap(4, 1199), (SnapDecision{{}, 1200.0}));
        QCOMPARE(snap->decideItemTap(4, 1200.3), (SnapDecision{{}, {}}));
        QCOMPARE(snap->decideItemTap(4, 1199.6), (SnapDecision{{}, {}}));
        // Items outside the list are brought to its ends: 42 becomes 9 at 2700, and -3 becomes 0,
        // which is shown already at 0.2.
        QCOMPARE(snap->decideItemTap(42, 1200), (SnapDecision{9, 2700.0}));
        QCOMPARE(snap->decideItemTap(-3, 0.2), (SnapDecision{0, {}}));
    }

    void scrollEndsWhileStartingAreIgnoredButNotJumps()
    {
        SnapController snap;
        snap.setUnit(300);
        snap.setCount(10);
        QSignalSpy reports(&snap, &SnapController::focusReported);
        QSignalSpy animations(&snap, &SnapController::animationRequested);
        QVERIFY(snap.starting());
        snap.scrollEnded(800);
        QCOMPARE(reports.size() + animations.size(), 0);
        QCOMPARE(snap.lastReportedIndex(), -1);
        // A jump the reader asks for meanwhile is its request: it is decided all the same.
        QCOMPARE(snap.decideJump(2400), (SnapDecision{8, std::nullopt}));
        QCOMPARE(snap.lastReportedIndex(), 8);

        // Without a frame the flag clears by itself.
        QTRY_VERIFY(!snap.starting());
        snap.scrollEnded(800);
        // The jump changed the last reported index without a signal, so this is the first one. 800
        // settles on item 3, which differs from 8 and lies at 900, so it is both reported and
        // animated to.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(animations.size(), 1);
    }

    void firstFrameEndsTheStart()
    {
        SnapController snap;
        QSignalSpy starting(&snap, &SnapController::startingChanged);
        snap.frameDrawn();
        QVERIFY(!snap.starting());
        QCOMPARE(starting.size(), 1);
    }
};

// Runs the slots with a core application and no GUI; its event loop is what lets the starting
// state end by itself.
QTEST_GUILESS_MAIN(TestSnapController)
#include "tst_snap_controller.moc"
