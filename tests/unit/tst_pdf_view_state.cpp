// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader screen's movement actions, as the navigation bar and the keys call them: the list
// offset each one jumps to from a given reading position.

#include "providers/pdf_state_provider.h"
#include "screens/pdf_view_state.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace sorin;
using namespace Qt::StringLiterals;

// Drives a real view state against a page provider from the same QML engine and reads the outcome
// from the jump requests its scroll controller emits, so no list or window is needed. Each data
// row builds a new engine, provider and view, which keeps one row's held key or page from reaching
// the next. One table checks where a single action jumps to; the other plays a sequence of
// presses, repeats and frames and counts the jumps.
class TestPdfViewState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected offsets are (target page - 1) x extent, in the spread layout too: the last of 8
    // pages at extent 611 is 7 x 611 = 4277.
    void jumps_data()
    {
        QTest::addColumn<QString>("action"); // first, last, goto:N, or a key
        QTest::addColumn<bool>("spread");
        QTest::addColumn<double>("extent");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("offset"); // NaN: no jump
        const double none = qQNaN();

        QTest::newRow("first page")
                << u"first"_s << false << 500.0 << qint64(4) << qint64(8) << 0.0;
        QTest::newRow("last page")
                << u"last"_s << false << 500.0 << qint64(1) << qint64(8) << 3500.0;
        QTest::newRow("last page, spread item")
                << u"last"_s << true << 611.0 << qint64(1) << qint64(8) << 4277.0;
        // With a total of 1 the last page is also the first, so a jump to 0 is still expected, not
        // silence.
        QTest::newRow("last page before the count is known")
                << u"last"_s << false << 500.0 << qint64(1) << qint64(1) << 0.0;
        QTest::newRow("go to 5") << u"goto:5"_s << false << 400.0 << qint64(1) << qint64(8)
                                 << 1600.0;
        QTest::newRow("go to 1") << u"goto:1"_s << false << 400.0 << qint64(3) << qint64(8) << 0.0;
        QTest::newRow("go to: not a number")
                << u"goto:x"_s << false << 400.0 << qint64(3) << qint64(8) << none;
        QTest::newRow("Left: next page")
                << u"Left"_s << false << 500.0 << qint64(3) << qint64(8) << 1500.0;
        QTest::newRow("Right: previous page")
                << u"Right"_s << false << 500.0 << qint64(3) << qint64(8) << 500.0;
        QTest::newRow("Left on the last page")
                << u"Left"_s << false << 500.0 << qint64(8) << qint64(8) << none;
        QTest::newRow("Right on page 1")
                << u"Right"_s << false << 500.0 << qint64(1) << qint64(8) << none;
        // A spread turn moves two pages: from page 3 to page 5, whose index is 4. Backwards, page
        // 5 goes to page 3, index 2.
        QTest::newRow("Left: next spread")
                << u"Left"_s << true << 611.0 << qint64(3) << qint64(8) << 4 * 611.0;
        // Pages 7 and 8 share the last spread, so Left has nowhere to go although page 7 is not
        // the last page.
        QTest::newRow("Left on the last spread")
                << u"Left"_s << true << 611.0 << qint64(7) << qint64(8) << none;
        QTest::newRow("Right: previous spread")
                << u"Right"_s << true << 611.0 << qint64(5) << qint64(8) << 2 * 611.0;
        QTest::newRow("End") << u"End"_s << false << 500.0 << qint64(2) << qint64(8) << 3500.0;
        QTest::newRow("Home") << u"Home"_s << true << 611.0 << qint64(5) << qint64(8) << 0.0;
    }
    void jumps()
    {
        QFETCH(QString, action);
        QFETCH(bool, spread);
        QFETCH(double, extent);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(double, offset);

        QQmlEngine engine;
        PdfStateProvider *state = PdfStateProvider::of(&engine);
        state->setTotalPage(total);
        state->setCurrentPage(current);
        auto *view = new PdfViewState(&engine);
        // Gives the view the engine's root context, so that looking up the view's engine finds the
        // one whose provider was filled above.
        QQmlEngine::setContextForObject(view, engine.rootContext());
        view->setItemExtent(extent);
        // Set through the meta-object, so the string must match the property's name; a mismatch
        // would still compile.
        view->setProperty("spread", spread);
        // Attached after the setup, so that only jumps caused by the action are counted.
        QSignalSpy jumps(view->scrollController(), &ScrollController::jumpRequested);

        static const QHash<QString, int> keys{{u"Left"_s, Qt::Key_Left},
                                              {u"Right"_s, Qt::Key_Right},
                                              {u"Home"_s, Qt::Key_Home},
                                              {u"End"_s, Qt::Key_End}};
        // For "goto:5", mid(5) drops the five characters of the prefix and passes "5". Keys must
        // report themselves handled even where no jump follows, as with Left on the last page.
        if (action == u"first")
            view->firstPage();
        else if (action == u"last")
            view->lastPage();
        else if (action.startsWith(u"goto:"))
            view->goToPage(action.mid(5));
        else
            QVERIFY(view->pressKey(keys.value(action), Qt::NoModifier));

        // NaN compares unequal even to itself, so the no-jump rows are recognised with qIsNaN and
        // checked by count. No event loop runs in between: a jump must be emitted within the call.
        if (qIsNaN(offset)) {
            QCOMPARE(jumps.size(), 0);
        } else {
            QCOMPARE(jumps.size(), 1);
            QCOMPARE(jumps.first().first().toDouble(), offset);
        }
    }

    void heldKeyTurnsOncePerDrawnFrame_data()
    {
        // What happens, in order: P a key's first press, R a repeat of the held key, F a frame
        // drawn. The turns that reach the list.
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("turns");
        QTest::newRow("repeats wait for the frame") << u"PRRRR"_s << 1;
        // P turns once, then the first R after each of the two F turns again: 1 + 1 + 1 = 3. The
        // other repeats are dropped.
        QTest::newRow("one repeat after each frame") << u"PRRFRRFR"_s << 3;
        // Frames do not add up: after two F in a row, only the first of the two repeats turns,
        // giving 2 with the press.
        QTest::newRow("frames without a turn change nothing") << u"FFPFFRR"_s << 2;
        QTest::newRow("a new press always acts") << u"PRRPP"_s << 3;
        // Holds no P: the key is already held when the last page is reached, and even the repeat
        // after a frame finds no page to turn to.
        QTest::newRow("first press at the end of the book") << u"ERRFR"_s << 0;
    }
    // Repeats of a held key that come faster than frames are dropped, so no turn outlives the key.
    void heldKeyTurnsOncePerDrawnFrame()
    {
        QFETCH(QString, events);
        QFETCH(int, turns);
        QQmlEngine engine;
        PdfStateProvider *state = PdfStateProvider::of(&engine);
        state->setTotalPage(8);
        state->setCurrentPage(3);
        auto *view = new PdfViewState(&engine);
        QQmlEngine::setContextForObject(view, engine.rootContext());
        view->setItemExtent(500);
        QSignalSpy jumps(view->scrollController(), &ScrollController::jumpRequested);
        // P and R both send Left and differ only in the auto-repeat argument, which is true for R.
        for (const QChar event : events) {
            if (event == u'F')
                view->frameDrawn();
            else if (event == u'E')
                state->setCurrentPage(8); // on the last page: Left turns nothing
            else
                QVERIFY(view->pressKey(Qt::Key_Left, Qt::NoModifier, event == u'R'));
        }
        QCOMPARE(jumps.size(), turns);
    }
};

QTEST_MAIN(TestPdfViewState)
#include "tst_pdf_view_state.moc"
