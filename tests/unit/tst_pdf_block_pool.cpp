// SPDX-License-Identifier: AGPL-3.0-or-later
// The bitmap pools' one policy: a block of exactly the bytes asked for, the one kept last first,
// else one cut from the reserve; blocks given back kept only within the budget, the reserve
// counted in it or beside it; a lowered budget hands the oldest blocks back; everything taken
// leaves nothing kept.

#include "bitmaps/pdf_block_pool.h"

#include <QList>
#include <QTest>

using namespace sorin;

namespace {

/// A block as the pool's users hold one: `id` says which it is; a block cut from the reserve
/// takes the reserve's id plus its offset, the reserve's id being 1000.
struct Block
{
    int id = 0;
    size_t bytes = 0;
};

using Pool = PdfBlockPool<Block>;
constexpr int kReserveId = 1000;

/// A pool of `budget` bytes with the blocks of `kept` given back in turn (ids 0, 1, ...) and, when
/// `reserve` is not 0, a reserve of that many bytes.
Pool poolWith(size_t budget, Pool::Reserve counted, const QList<int> &kept, int reserve)
{
    Pool pool(budget, counted);
    if (reserve > 0)
        [&] { QVERIFY(!pool.setReserve({kReserveId, size_t(reserve)})); }();
    for (int i = 0; i < kept.size(); ++i)
        pool.giveBack({i, size_t(kept[i])});
    return pool;
}

/// Cuts from the front of the reserve, as the bitmaps in this process are cut.
std::optional<Block> cutFront(Block &reserve, size_t bytes)
{
    const Block block{reserve.id, bytes};
    reserve.id += int(bytes);
    reserve.bytes -= bytes;
    return block;
}

/// Cuts nothing: the memory failed the cut (a shared file that could not be shrunk), and the
/// reserve is gone with it.
std::optional<Block> failedCut(Block &reserve, size_t)
{
    reserve = {};
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Pool::Reserve)

class TestPdfBlockPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void take_data();
    void take();
    void giveBack_data();
    void giveBack();
    void lowerBudgetHandsTheOldestBack();
    void oneReserveAtATime();
    void everythingTakenLeavesTheBudget_data();
    void everythingTakenLeavesTheBudget();
};

void TestPdfBlockPool::take_data()
{
    QTest::addColumn<Pool::Reserve>("counted");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<bool>("cutFails");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("taken"); ///< the block's id, or -1 for none
    QTest::addColumn<int>("keptAfter");
    QTest::addColumn<int>("reservedAfter");
    const auto in = Pool::Reserve::InBudget;
    const auto beside = Pool::Reserve::Beside;
    QTest::newRow("exact size, the one kept last")
            << in << QList<int>{100, 200, 100} << 0 << false << 100 << 2 << 300 << 0;
    QTest::newRow("exact size before the reserve")
            << in << QList<int>{100} << 500 << false << 100 << 0 << 500 << 500;
    QTest::newRow("no exact size: a larger kept block is not cut")
            << in << QList<int>{200} << 0 << false << 100 << -1 << 200 << 0;
    QTest::newRow("miss: cut from the reserve in the budget")
            << in << QList<int>{200} << 500 << false << 100 << kReserveId << 600 << 400;
    QTest::newRow("miss: cut from the reserve beside the budget")
            << beside << QList<int>{200} << 500 << false << 100 << kReserveId << 200 << 400;
    QTest::newRow("the reserve cut to its last byte")
            << in << QList<int>{} << 100 << false << 100 << kReserveId << 0 << 0;
    QTest::newRow("the reserve too small")
            << in << QList<int>{} << 99 << false << 100 << -1 << 99 << 99;
    QTest::newRow("the cut fails, the reserve gone with it")
            << in << QList<int>{200} << 500 << true << 100 << -1 << 200 << 0;
}

void TestPdfBlockPool::take()
{
    QFETCH(Pool::Reserve, counted);
    QFETCH(QList<int>, kept);
    QFETCH(int, reserve);
    QFETCH(bool, cutFails);
    QFETCH(int, asked);
    QFETCH(int, taken);
    QFETCH(int, keptAfter);
    QFETCH(int, reservedAfter);
    Pool pool = poolWith(1000, counted, kept, reserve);

    const std::optional<Block> block = pool.take(size_t(asked), cutFails ? failedCut : cutFront);
    QCOMPARE(block ? block->id : -1, taken);
    if (block)
        QCOMPARE(block->bytes, size_t(asked));
    QCOMPARE(pool.keptBytes(), size_t(keptAfter));
    QCOMPARE(pool.reservedBytes(), size_t(reservedAfter));
    QCOMPARE(pool.hasReserve(), reservedAfter > 0);
}

void TestPdfBlockPool::giveBack_data()
{
    QTest::addColumn<Pool::Reserve>("counted");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<QList<int>>("givenBack");
    QTest::addColumn<QList<int>>("handedBack"); ///< ids, for the caller to free
    QTest::addColumn<int>("keptAfter");
    const auto in = Pool::Reserve::InBudget;
    const auto beside = Pool::Reserve::Beside;
    QTest::newRow("within the budget, to its last byte")
            << in << 0 << QList<int>{100, 200} << QList<int>{} << 300;
    QTest::newRow("over the budget: freed, the later smaller kept")
            << in << 0 << QList<int>{200, 200, 50} << QList<int>{1} << 250;
    QTest::newRow("the reserve in the budget leaves less room")
            << in << 200 << QList<int>{100, 100} << QList<int>{1} << 300;
    QTest::newRow("the reserve beside the budget takes none")
            << beside << 200 << QList<int>{100, 200} << QList<int>{} << 300;
}

void TestPdfBlockPool::giveBack()
{
    QFETCH(Pool::Reserve, counted);
    QFETCH(int, reserve);
    QFETCH(QList<int>, givenBack);
    QFETCH(QList<int>, handedBack);
    QFETCH(int, keptAfter);
    Pool pool = poolWith(300, counted, {}, reserve);

    QList<int> freed;
    for (int i = 0; i < givenBack.size(); ++i) {
        if (const std::optional<Block> over = pool.giveBack({i, size_t(givenBack[i])}))
            freed.append(over->id);
    }
    QCOMPARE(freed, handedBack);
    QCOMPARE(pool.keptBytes(), size_t(keptAfter));
    // Each kept block is there to be taken, once.
    for (int i = 0; i < givenBack.size(); ++i) {
        if (handedBack.contains(i))
            continue;
        const std::optional<Block> block = pool.take(size_t(givenBack[i]), failedCut);
        QVERIFY(block);
        QCOMPARE(block->bytes, size_t(givenBack[i]));
    }
    QCOMPARE(pool.keptBytes(), size_t(counted == Pool::Reserve::InBudget ? reserve : 0));
}

void TestPdfBlockPool::lowerBudgetHandsTheOldestBack()
{
    Pool pool = poolWith(1000, Pool::Reserve::InBudget, {100, 200, 300}, 100);
    QCOMPARE(pool.keptBytes(), size_t(700));

    std::vector<Block> freed = pool.setBudget(450);
    QCOMPARE(freed.size(), size_t(2));
    QCOMPARE(freed[0].id, 0);
    QCOMPARE(freed[1].id, 1);
    QCOMPARE(pool.keptBytes(), size_t(400));
    QVERIFY(pool.holds(300));

    // Down to nothing: every kept block goes, the reserve stays and is still cut from.
    freed = pool.setBudget(0);
    QCOMPARE(freed.size(), size_t(1));
    QCOMPARE(pool.keptBytes(), pool.reservedBytes());
    QCOMPARE(pool.room(), size_t(0));
    QVERIFY(pool.giveBack({7, 1}));
    QCOMPARE(pool.take(50, cutFront)->id, kReserveId);
}

void TestPdfBlockPool::oneReserveAtATime()
{
    Pool pool(300, Pool::Reserve::InBudget);
    pool.giveBack({0, 200});
    // In the budget: a reserve that does not fit beside the kept blocks is handed back.
    QCOMPARE(pool.setReserve({kReserveId, 200})->id, kReserveId);
    QVERIFY(!pool.setReserve({kReserveId, 100}));
    QCOMPARE(pool.setReserve({kReserveId + 1, 1})->id, kReserveId + 1);
    QCOMPARE(pool.reservedBytes(), size_t(100));

    Pool beside(300, Pool::Reserve::Beside);
    beside.giveBack({0, 300});
    QVERIFY(!beside.setReserve({kReserveId, 5000}));
    QCOMPARE(beside.keptBytes(), size_t(300));
    QCOMPARE(beside.setReserve({kReserveId + 1, 1})->id, kReserveId + 1);
}

void TestPdfBlockPool::everythingTakenLeavesTheBudget_data()
{
    QTest::addColumn<Pool::Reserve>("counted");
    QTest::newRow("reserve in the budget") << Pool::Reserve::InBudget;
    QTest::newRow("reserve beside it") << Pool::Reserve::Beside;
}

// What a render child whose reader has stopped paging frees: every block and the reserve, so
// that nothing is counted as kept; the budget stays for the next pages.
void TestPdfBlockPool::everythingTakenLeavesTheBudget()
{
    QFETCH(Pool::Reserve, counted);
    Pool pool = poolWith(400, counted, {100, 50}, 200);
    QList<int> ids;
    for (const Block &block : pool.takeEverything())
        ids.append(block.id);
    QCOMPARE(ids, QList<int>({0, 1, kReserveId}));
    QCOMPARE(pool.keptBytes(), size_t(0));
    QCOMPARE(pool.reservedBytes(), size_t(0));
    QVERIFY(!pool.hasReserve());
    QCOMPARE(pool.room(), size_t(400));
    QVERIFY(pool.takeEverything().empty());
    QVERIFY(!pool.giveBack({2, 400}));
}

QTEST_GUILESS_MAIN(TestPdfBlockPool)
#include "tst_pdf_block_pool.moc"
