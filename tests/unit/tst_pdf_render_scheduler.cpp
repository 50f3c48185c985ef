// SPDX-License-Identifier: AGPL-3.0-or-later
// The order of a document's work, as plain data: which piece starts next, which render is stopped
// for the page in view, and what becomes of a render when its worker returns.

#include "queue/pdf_render_scheduler.h"

#include <QTest>

// The data tables carry these types in columns and QFETCH reads them back, which goes through Qt's
// meta-type system. The macro has to stand at global scope, hence the fully qualified names.
Q_DECLARE_METATYPE(sorin::PdfRenderScheduler::Outcome)
Q_DECLARE_METATYPE(sorin::PdfRenderScheduler::Failure)

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

using Failure = PdfRenderScheduler::Failure;

// Builds requests that differ in nothing but the page number, so a second call with the same
// number gives an equal request. The tests rely on this when they pass page(n) to renderDone(),
// hasRender() or removeRender() instead of keeping the first object.
PdfRenderRequest page(int pageNumber)
{
    return {pageNumber, QSize(100, 141), true};
}

// The page number sits in a different place for each kind of work: directly in the work for a page
// size, inside the request for a bitmap.
QString describe(const PdfRenderScheduler::Work &work)
{
    return work.kind == PdfRenderScheduler::Work::Kind::PageSize
                   ? u"size %1"_s.arg(work.pageNumber)
                   : u"page %1"_s.arg(work.request.pageNumber);
}

// Serves the scheduler's work one piece at a time, each done before the next starts, and gives
// the order it was served in.
QStringList serveOneByOne(PdfRenderScheduler &scheduler)
{
    QStringList served;
    scheduler.setWorkers(1);
    // The loop ends when nothing may start, which is not the same as an empty queue: work that is
    // out of reach or held is simply missing from the list. Each piece is reported finished before
    // the next is asked for, so the single worker is free again. A render that does not end as
    // Done adds "not done" and leaves, so the comparison fails instead of the same render coming
    // round again.
    while (const auto work = scheduler.next()) {
        served.append(describe(*work));
        if (work->kind == PdfRenderScheduler::Work::Kind::PageSize)
            scheduler.pageSizeDone();
        else if (scheduler.renderDone(work->request, work->ticket, false, Failure::None)
                 != PdfRenderScheduler::Outcome::Done)
            return served << u"not done"_s;
    }
    return served;
}

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, where there is one. The tests share no state: those that need a scheduler build
// their own.
class TestPdfRenderScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
    void renderToStopForThePageInView_data();
    void renderToStopForThePageInView();
    void outOfReachRendersAreStopped();
    void failureTriedAgain_data();
    void failureTriedAgain();
    void renderOutcome_data();
    void renderOutcome();
    void retryWaitsForOtherWork();
    void lostWorkWaitsAgain();
    void waitingWorkTakenWhenNoCopyIsLeft();
};

void TestPdfRenderScheduler::order_data()
{
    // A focus of 0 stands for no page in view. The lists give the order in which work is added,
    // mostly different from the order expected in "served", so that plain first-come order would
    // fail.
    QTest::addColumn<int>("focus");
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<QList<int>>("ahead"); // rendered ahead only, no view asks
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("aheadHeld");
    QTest::addColumn<QStringList>("served");

    // Distances from page 5: 6 and 4 are one away, 3 is two, 2 is three and 9 is four. The tie
    // between 6 and 4 goes to the page ahead.
    QTest::newRow("page in view, then nearest, ahead before behind")
            << 5 << QList<int>{2, 9, 5, 4, 6, 3} << QList<int>() << QList<int>() << false
            << QStringList{u"page 5"_s, u"page 6"_s, u"page 4"_s,
                           u"page 3"_s, u"page 2"_s, u"page 9"_s};
    // Pins the reach from both sides: page 16 is 6 away and served, page 3 is 7 away and not. Page
    // 20, 10 away, is left waiting too.
    QTest::newRow("out of reach waits")
            << 10 << QList<int>{3, 10, 20, 16} << QList<int>() << QList<int>() << false
            << QStringList{u"page 10"_s, u"page 16"_s};
    // The kind of work outweighs distance here: the size of page 4, three away, comes before the
    // bitmap of page 3, two away.
    QTest::newRow("page in view, then page sizes nearest first, then the other bitmaps")
            << 1 << QList<int>{1, 3} << QList<int>() << QList<int>{4, 2} << false
            << QStringList{u"page 1"_s, u"size 2"_s, u"size 4"_s, u"page 3"_s};
    QTest::newRow("no bitmap for the page in view: page sizes first")
            << 5 << QList<int>{3, 6} << QList<int>() << QList<int>{4} << false
            << QStringList{u"size 4"_s, u"page 6"_s, u"page 3"_s};
    // Page 9 is four away and pages 6 and 4 only one, yet page 9 goes first because a view asks
    // for it.
    QTest::newRow("rendering ahead waits for the views' work")
            << 5 << QList<int>{9} << QList<int>{6, 4} << QList<int>() << false
            << QStringList{u"page 9"_s, u"page 6"_s, u"page 4"_s};
    // Without a focus page the reach does not apply either, so page 40 is served.
    QTest::newRow("no page in view yet: reading order")
            << 0 << QList<int>{3, 1, 40} << QList<int>() << QList<int>() << false
            << QStringList{u"page 1"_s, u"page 3"_s, u"page 40"_s};
    // The hold also covers bitmaps that views ask for, not just those rendered ahead: pages 6 and
    // 4 are view requests and stay behind.
    QTest::newRow("held for the page in view's frame: only that page")
            << 5 << QList<int>{6, 5, 4} << QList<int>() << QList<int>() << true
            << QStringList{u"page 5"_s};
}

void TestPdfRenderScheduler::order()
{
    QFETCH(int, focus);
    QFETCH(QList<int>, views);
    QFETCH(QList<int>, ahead);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, aheadHeld);
    QFETCH(QStringList, served);

    PdfRenderScheduler scheduler;
    scheduler.setFocusPage(focus);
    scheduler.setAheadHeld(aheadHeld);
    // The second argument of addRender() tells the two lists apart: false for a page a view asks
    // for, true for one rendered ahead only.
    for (int p : views)
        scheduler.addRender(page(p), false);
    for (int p : ahead)
        scheduler.addRender(page(p), true);
    for (int p : sizes)
        scheduler.addPageSize(p);
    QCOMPARE(serveOneByOne(scheduler), served);

    // Suspended, nothing starts; resumed, the same order.
    PdfRenderScheduler suspended;
    // A fresh scheduler is needed, as the first one has already been served. Each row has a view
    // request that could start at once, so an empty next() can only come from the suspension.
    suspended.setFocusPage(focus);
    suspended.setAheadHeld(aheadHeld);
    suspended.setSuspended(true);
    for (int p : views)
        suspended.addRender(page(p), false);
    QVERIFY(!suspended.next());
}

void TestPdfRenderScheduler::renderToStopForThePageInView_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<QList<int>>("running"); // started before the reader came to page 5
    QTest::addColumn<int>("stopped"); // 0: none

    // Page 8 is three away from page 5 and page 6 only one, so page 8 gives up its worker.
    QTest::newRow("every worker busy: the furthest page stops") << 2 << QList<int>{6, 8} << 8;
    // Both are two away. The page behind would be served last, so it is the one to stop.
    QTest::newRow("of two equally far, the one behind") << 2 << QList<int>{7, 3} << 3;
    QTest::newRow("a free worker: none stops") << 2 << QList<int>{8} << 0;
    QTest::newRow("one worker") << 1 << QList<int>{2} << 2;
}

void TestPdfRenderScheduler::renderToStopForThePageInView()
{
    QFETCH(int, workers);
    QFETCH(QList<int>, running);
    QFETCH(int, stopped);

    PdfRenderScheduler scheduler;
    scheduler.setWorkers(workers);
    // Turns the ticket from jobToStop() back into a page number. value() gives 0 for a ticket it
    // does not know, which matches the 0 in the "stopped" column when there is nothing to stop.
    QHash<quint64, int> pageOfTicket;
    // Each render is started before the next is added and before the focus is set, so the pages
    // run whatever their distance from page 5. They are at most three away from it, within reach,
    // so setFocusPage() has no reason of its own to stop them.
    for (int p : running) {
        scheduler.addRender(page(p), false);
        const auto work = scheduler.next();
        QVERIFY(work);
        pageOfTicket.insert(work->ticket, p);
    }
    scheduler.setFocusPage(5);
    scheduler.addRender(page(5), false);
    QCOMPARE(pageOfTicket.value(scheduler.jobToStop()), stopped);
    if (!stopped)
        return;
    // The stopped render goes back to waiting, and the page in view takes its worker first.
    const quint64 ticket = pageOfTicket.key(stopped);
    // The third argument says that the render was aborted. Its request returns to the queue and
    // now competes with page 5 for the freed worker.
    QCOMPARE(scheduler.renderDone(page(stopped), ticket, true, Failure::None),
             PdfRenderScheduler::Outcome::Waits);
    const auto next = scheduler.next();
    QVERIFY(next);
    QCOMPARE(next->request, page(5));
    // The page in view runs: nothing more is stopped for it.
    QCOMPARE(scheduler.jobToStop(), quint64(0));
}

void TestPdfRenderScheduler::outOfReachRendersAreStopped()
{
    PdfRenderScheduler scheduler;
    scheduler.setWorkers(2);
    scheduler.setFocusPage(10);
    scheduler.addRender(page(10), false);
    scheduler.addRender(page(12), false);
    const auto first = scheduler.next();
    QVERIFY(first);
    // Page 10 is finished first, so that page 12 is the only render running when the focus jumps.
    scheduler.renderDone(first->request, first->ticket, false, Failure::None);
    const auto second = scheduler.next();
    QVERIFY(second);
    QCOMPARE(second->request, page(12));
    // The reader jumps far back: the render of page 12 is stopped, once.
    QCOMPARE(scheduler.setFocusPage(2), QList<quint64>{second->ticket});
    // Page 12 is still out of reach, 9 away from page 3, but its ticket was already handed out and
    // must not be reported a second time.
    QCOMPARE(scheduler.setFocusPage(3), QList<quint64>());
    // Stopped, it waits out of reach, and resumes when the reader comes back.
    scheduler.renderDone(second->request, second->ticket, true, Failure::None);
    // The request is still queued, yet both calls ignore it: hasWaitingWork() counts only work
    // that could start from the present focus, so false does not mean an empty queue.
    QVERIFY(!scheduler.next());
    QVERIFY(!scheduler.hasWaitingWork());
    scheduler.setFocusPage(11);
    const auto resumed = scheduler.next();
    QVERIFY(resumed);
    QCOMPARE(resumed->request, page(12));
}

void TestPdfRenderScheduler::failureTriedAgain_data()
{
    QTest::addColumn<Failure>("failure");
    // Counts the retries already used: 0 is the first failure, 1 the failure of the retry itself.
    // The three failures that may pass get a single retry, while a broken page gets none.
    QTest::addColumn<int>("triedAgain"); // times tried again before this failure
    QTest::addColumn<bool>("again");

    QTest::newRow("drawn") << Failure::None << 0 << false;
    QTest::newRow("broken page: fails at once") << Failure::Broken << 0 << false;
    QTest::newRow("out of memory: tried once more") << Failure::OutOfMemory << 0 << true;
    QTest::newRow("out of memory twice: fails") << Failure::OutOfMemory << 1 << false;
    QTest::newRow("child died mid-page: tried once more") << Failure::CopyLost << 0 << true;
    QTest::newRow("child died twice: fails") << Failure::CopyLost << 1 << false;
    QTest::newRow("after a stopped render: tried once more") << Failure::AfterStop << 0 << true;
    QTest::newRow("after a stopped render, twice: fails") << Failure::AfterStop << 1 << false;
}

// Checks the rule alone, without a queue; renderOutcome() checks what the scheduler does with it.
void TestPdfRenderScheduler::failureTriedAgain()
{
    QFETCH(Failure, failure);
    QFETCH(int, triedAgain);
    QFETCH(bool, again);
    QCOMPARE(PdfRenderScheduler::triesAgain(failure, triedAgain), again);
}

void TestPdfRenderScheduler::renderOutcome_data()
{
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("failedBefore"); // failed once in a way that may not last
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<PdfRenderScheduler::Outcome>("outcome");
    // Compared only in rows that end in Waits, since the others leave no run to look at.
    QTest::addColumn<bool>("retrying");

    using Outcome = PdfRenderScheduler::Outcome;
    QTest::newRow("rendered") << false << Failure::None << false << false << Outcome::Done << false;
    QTest::newRow("stopped part-way: waits again")
            << true << Failure::None << false << false << Outcome::Waits << false;
    // Done means that the request is over, not that a bitmap came out of it.
    QTest::newRow("broken page: done, failed")
            << false << Failure::Broken << false << false << Outcome::Done << false;
    QTest::newRow("may not last: tried once more")
            << false << Failure::OutOfMemory << false << false << Outcome::Waits << true;
    QTest::newRow("failed again: the failure stands")
            << false << Failure::OutOfMemory << true << false << Outcome::Done << false;
    // Being stopped neither uses up the retry nor gives it back: the page fails once, is started
    // as a retry, is stopped, and its third start is still marked as retrying.
    QTest::newRow("stopped on its second try: waits again, still its second")
            << true << Failure::None << true << false << Outcome::Waits << true;
    QTest::newRow("cancelled while it ran: dropped")
            << false << Failure::None << false << true << Outcome::Dropped << false;
}

void TestPdfRenderScheduler::renderOutcome()
{
    QFETCH(bool, aborted);
    QFETCH(Failure, failure);
    QFETCH(bool, failedBefore);
    QFETCH(bool, cancelled);
    QFETCH(PdfRenderScheduler::Outcome, outcome);
    QFETCH(bool, retrying);

    PdfRenderScheduler scheduler;
    scheduler.addRender(page(1), false);
    auto work = scheduler.next();
    QVERIFY(work);
    // The earlier failure is played through the queue itself, so "work" then holds the second run
    // with its own ticket, which the calls below must use.
    if (failedBefore) {
        QCOMPARE(scheduler.renderDone(page(1), work->ticket, false, Failure::OutOfMemory),
                 PdfRenderScheduler::Outcome::Waits);
        work = scheduler.next();
        QVERIFY(work);
        QVERIFY(work->retrying);
    }
    // Removing a running render returns its ticket and forgets the request. The worker still
    // reports back later, and that result is what gets Dropped.
    if (cancelled)
        QCOMPARE(scheduler.removeRender(page(1)), work->ticket);
    QCOMPARE(scheduler.renderDone(page(1), work->ticket, aborted, failure), outcome);
    QCOMPARE(scheduler.hasRender(page(1)), outcome == PdfRenderScheduler::Outcome::Waits);
    if (outcome == PdfRenderScheduler::Outcome::Waits) {
        const auto again = scheduler.next();
        QVERIFY(again);
        QCOMPARE(again->retrying, retrying);
        QVERIFY(again->ticket != work->ticket); // a late result of the first run is not this one
    }
}

// A render tried once more waits until no other work of the document holds memory.
void TestPdfRenderScheduler::retryWaitsForOtherWork()
{
    PdfRenderScheduler scheduler;
    // Two workers, so that both renders run at once and a free worker is not what the retry lacks
    // later.
    scheduler.setWorkers(2);
    scheduler.addRender(page(1), false);
    scheduler.addRender(page(2), false);
    const auto first = scheduler.next();
    const auto second = scheduler.next();
    QVERIFY(first && second);
    scheduler.renderDone(first->request, first->ticket, false, Failure::OutOfMemory);
    // One worker is free, but page 2 is still rendering, so the retry of page 1 is held back.
    QVERIFY(!scheduler.next());
    scheduler.otherStarted(); // a page tree read, say, also holds memory
    scheduler.renderDone(second->request, second->ticket, false, Failure::None);
    // Both renders have ended by now, so only the work announced by otherStarted() still blocks
    // the retry. It takes a matching otherDone() to release it.
    QVERIFY(!scheduler.next());
    scheduler.otherDone();
    const auto retry = scheduler.next();
    QVERIFY(retry);
    QCOMPARE(retry->request, first->request);
}

void TestPdfRenderScheduler::lostWorkWaitsAgain()
{
    PdfRenderScheduler scheduler;
    scheduler.addPageSize(3);
    scheduler.addRender(page(1), false);
    const auto size = scheduler.next();
    QVERIFY(size);
    // Lost work is handed back with workLost() in place of pageSizeDone() or renderDone(). It must
    // queue the piece again, or the next call could not return size 3.
    scheduler.workLost(*size);
    const auto again = scheduler.next();
    QVERIFY(again);
    QCOMPARE(describe(*again), u"size 3"_s);
    scheduler.pageSizeDone();
    const auto render = scheduler.next();
    QVERIFY(render);
    scheduler.workLost(*render);
    // The lost render is back in the queue exactly once, under the same request.
    QCOMPARE(scheduler.queuedRenders(), QList<PdfRenderRequest>{page(1)});
}

void TestPdfRenderScheduler::waitingWorkTakenWhenNoCopyIsLeft()
{
    PdfRenderScheduler scheduler;
    scheduler.addRender(page(1), false);
    const auto running = scheduler.next();
    QVERIFY(running);
    // Added after page 1 was started, so page 2 and the size of page 4 are waiting while page 1
    // runs.
    scheduler.addRender(page(2), false);
    scheduler.addPageSize(4);
    // Hands over what has not started and empties the queue, but leaves the running render known
    // to the scheduler, so its result can still be matched.
    const auto [renders, sizes] = scheduler.takeWaitingWork();
    QCOMPARE(renders, QList<PdfRenderRequest>{page(2)});
    QCOMPARE(sizes, QList<int>{4});
    // The running render still ends as usual.
    QVERIFY(scheduler.hasRender(page(1)));
    QVERIFY(!scheduler.hasWaitingWork());
}

// No application object is created: the scheduler is driven by direct calls and needs no event
// loop.
QTEST_APPLESS_MAIN(TestPdfRenderScheduler)
#include "tst_pdf_render_scheduler.moc"
