// SPDX-License-Identifier: AGPL-3.0-or-later
// Which items a page strip makes, and where they sit: only those near the view, each at a place
// that follows from its index alone.

#include "widgets/strip/page_range.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace sorin;

class TestPageRange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemsNearView_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<double>("buffer");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // Items of 100: item i spans the offsets 100 i .. 100 (i + 1).
        QTest::newRow("at the start")
                << 0.0 << 100.0 << 0.0 << qint64(10) << qint64(0) << qint64(0);
        QTest::newRow("two in view, one each side")
                << 300.0 << 200.0 << 100.0 << qint64(10) << qint64(2) << qint64(5);
        QTest::newRow("between two items")
                << 350.0 << 100.0 << 0.0 << qint64(10) << qint64(3) << qint64(4);
        QTest::newRow("at the end")
                << 900.0 << 100.0 << 200.0 << qint64(10) << qint64(7) << qint64(9);
        QTest::newRow("far in a long book")
                << 999900.0 << 100.0 << 0.0 << qint64(10000) << qint64(9999) << qint64(9999);
        QTest::newRow("past the end")
                << 5000.0 << 100.0 << 0.0 << qint64(10) << qint64(9) << qint64(9);
        QTest::newRow("tiny pages: capped")
                << 0.0 << 100000.0 << 0.0 << qint64(100000) << qint64(0) << kMaxStripItems - 1;
        QTest::newRow("no items") << 0.0 << 100.0 << 0.0 << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("offset not a number")
                << qQNaN() << 100.0 << 0.0 << qint64(10) << qint64(0) << qint64(-1);
    }
    void itemsNearView()
    {
        QFETCH(double, offset);
        QFETCH(double, viewWidth);
        QFETCH(double, buffer);
        QFETCH(qint64, count);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const ItemRange range = sorin::itemsNearView(offset, 100, viewWidth, buffer, count);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    void rowsFollowTheScrollAtTheEnds()
    {
        PageRange model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCount(1000);
        model.setUnit(100);
        model.setViewWidth(200);
        model.setBufferItems(1);
        model.update();
        QCOMPARE(model.range(), (ItemRange{0, 2}));

        // One item on: item 0 goes, item 3 comes, items 1 and 2 keep their rows' data.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setOffset(200);
        model.update();
        QCOMPARE(model.range(), (ItemRange{1, 4}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.data(model.index(0), PageRange::ItemIndexRole).toInt(), 1);

        // A jump far away makes a new set.
        model.setOffset(50000);
        model.update();
        QCOMPARE(model.range(), (ItemRange{499, 502}));
        QCOMPARE(resets.size(), 1);
    }

    // In a shown window the rows follow the inputs before the next frame, also when that frame
    // comes before the events queued behind the change (a book opened while a frame was due).
    void rowsReadyForTheNextFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PageRange model;
        model.setView(window.contentItem());
        model.setUnit(100);
        model.setViewWidth(200);
        model.setBufferItems(0);
        model.setCount(10);
        QVERIFY(model.range().isEmpty());
        window.grabWindow(); // a frame, with no queued event handled before it
        QCOMPARE(model.range(), (ItemRange{0, 1}));
    }

    void placesFollowFromTheIndex()
    {
        // Read from right to left: item 0 at the right-hand end of 10,000 items of 530.5.
        QCOMPARE(PageRange::itemX(0, 10000, 530.5), 9999 * 530.5);
        QCOMPARE(PageRange::itemX(9999, 10000, 530.5), 0.0);
        QCOMPARE(PageRange::contentWidth(10000, 530.5), 10000 * 530.5);
    }
};

QTEST_MAIN(TestPageRange)
#include "tst_page_range.moc"
