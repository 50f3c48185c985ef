// SPDX-License-Identifier: AGPL-3.0-or-later
// The page bitmap cache: bounded in bytes, least recently used out first, keyed per document; its
// budget follows the largest bitmap the views ask for.

#include "queue/pdf_page_cache.h"
#include "queue/pdf_rasteriser.h"

#include <QTest>

using namespace sorin;

namespace {

// 100 x 100 RGBA bitmaps of 40,000 bytes each; the budget holds three of them.
constexpr qint64 kBitmapBytes = 100 * 100 * 4;
// 121,000 bytes: the spare 1,000 are far less than a bitmap, so a fourth one (160,000 in all) has
// to push one out.
constexpr qint64 kBudget = 3 * kBitmapBytes + 1000;

QImage bitmap()
{
    // Four bytes a pixel make rows of 400 bytes, already a multiple of four, so no row padding
    // upsets the count of 40,000. A new QImage's pixels are uninitialised until filled.
    QImage image(100, 100, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::white);
    return image;
}

PdfRenderRequest page(int number)
{
    return {number, QSize(100, 100), true};
}

} // namespace

class TestPdfPageCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundedInBytes();
    void leastRecentlyUsedGoesFirst();
    void keyedByDocumentAndRequest();
    void documentClosed();
    void bitmapLargerThanBudget();
    void budgetFollowsTheLargestBitmap_data();
    void budgetFollowsTheLargestBitmap();
};

void TestPdfPageCache::boundedInBytes()
{
    PdfPageCache cache(kBudget);
    for (int i = 1; i <= 50; ++i) {
        cache.insert(1, page(i), bitmap());
        // Looked at after every insertion, since a total that went over for a while would not show
        // at the end.
        QVERIFY(cache.usedBytes() <= kBudget);
    }
    // Exactly three, not merely within the budget: making room must not throw out more than it
    // needs to.
    QCOMPARE(cache.usedBytes(), 3 * kBitmapBytes);
    QVERIFY(cache.contains(1, page(50)));
    // Pages 48, 49 and 50 are what fits, so 47 is the last one pushed out.
    QVERIFY(!cache.contains(1, page(47)));
}

void TestPdfPageCache::leastRecentlyUsedGoesFirst()
{
    PdfPageCache cache(kBudget);
    cache.insert(1, page(1), bitmap());
    cache.insert(1, page(2), bitmap());
    cache.insert(1, page(3), bitmap());
    QVERIFY(!cache.find(1, page(1)).isNull()); // page 1 is used again: page 2 is now the oldest
    cache.insert(1, page(4), bitmap());
    QVERIFY(cache.contains(1, page(1)));
    QVERIFY(!cache.contains(1, page(2)));
    QVERIFY(cache.contains(1, page(3)));
    QVERIFY(cache.contains(1, page(4)));
}

void TestPdfPageCache::keyedByDocumentAndRequest()
{
    PdfPageCache cache(kBudget);
    cache.insert(1, page(1), bitmap());
    QVERIFY(cache.find(2, page(1)).isNull());
    // Each miss differs from the stored entry in one part alone: the document, one pixel of
    // height, or the flag. The hit that follows shows the entry was there all along.
    QVERIFY(cache.find(1, {1, QSize(100, 101), true}).isNull());
    QVERIFY(cache.find(1, {1, QSize(100, 100), false}).isNull());
    QCOMPARE(cache.find(1, page(1)).size(), QSize(100, 100));
}

void TestPdfPageCache::documentClosed()
{
    PdfPageCache cache(kBudget);
    cache.insert(1, page(1), bitmap());
    cache.insert(2, page(1), bitmap());
    cache.insert(1, page(2), bitmap());
    cache.removeDocument(1);
    // Three bitmaps less document 1's two leave 40,000 bytes. Document 2's survives although its
    // request equals one of those removed.
    QCOMPARE(cache.usedBytes(), kBitmapBytes);
    QVERIFY(cache.contains(2, page(1)));
}

void TestPdfPageCache::bitmapLargerThanBudget()
{
    // One byte too small for the bitmap, the closest case that must be refused.
    PdfPageCache cache(kBitmapBytes - 1);
    cache.insert(1, page(1), bitmap());
    QVERIFY(!cache.contains(1, page(1)));
    QCOMPARE(cache.usedBytes(), 0);
}

void TestPdfPageCache::budgetFollowsTheLargestBitmap_data()
{
    QTest::addColumn<QList<QSize>>("asked");
    QTest::addColumn<qint64>("budget");
    constexpr qint64 floor = PdfRasteriser::kCacheBudgetBytes;
    constexpr qint64 kept = PdfRasteriser::kCachedBitmaps;
    QTest::newRow("nothing asked yet") << QList<QSize>{} << floor;
    QTest::newRow("small window: the least budget") << QList<QSize>{{400, 576}} << floor;
    // 5,760,000 bytes a bitmap, times the number kept. `kept` is a qint64, which makes the product
    // the type the column was declared with.
    QTest::newRow("large window") << QList<QSize>{{1000, 1440}} << 1000 * 1440 * 4 * kept;
    // The larger size comes first, so a budget that followed the latest size would fail here.
    QTest::newRow("never shrinks")
            << QList<QSize>{{1000, 1440}, {400, 576}} << 1000 * 1440 * 4 * kept;
    // One such bitmap is 352,000,000 bytes.
    QTest::newRow("zoomed far: the ceiling")
            << QList<QSize>{{8000, 11000}} << PdfRasteriser::kCacheCeilingBytes;
    // A width of 0 makes the product 0 whatever the height, so the least budget stands.
    QTest::newRow("empty bitmap") << QList<QSize>{{0, 904}} << floor;
}

void TestPdfPageCache::budgetFollowsTheLargestBitmap()
{
    QFETCH(QList<QSize>, asked);
    QFETCH(qint64, budget);
    PdfRasteriser rasteriser;
    // One rasteriser takes the sizes in order and the budget is read after the last; an empty list
    // reads the budget it starts with.
    for (const QSize pixels : asked)
        rasteriser.fitCacheToBitmap(pixels);
    QCOMPARE(rasteriser.cache().budgetBytes(), budget);
}

QTEST_MAIN(TestPdfPageCache)
#include "tst_pdf_page_cache.moc"
