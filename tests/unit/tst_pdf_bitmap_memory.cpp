// SPDX-License-Identifier: AGPL-3.0-or-later
// Page bitmap memory used again: a let-go bitmap's memory serves the next bitmap of its byte size,
// only once its last copy is gone, and no more than the kept limit waits for reuse; bitmaps
// converted into the format a view draws.

#include "bitmaps/pdf_bitmap_memory.h"
#include "mupdf/pdf_render_budget.h"

#include <QTest>

#include <thread>

using namespace sorin;

class TestPdfBitmapMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bitmapOfTheSizeAsked_data();
    void bitmapOfTheSizeAsked();
    void memoryUsedAgainForTheSameSize();
    void keptOnlyOnceTheLastCopyIsGone();
    void keptUpToTheLimit();
    void keptUpToAChildsShare();
    void convertedPixelForPixel_data();
    void convertedPixelForPixel();
    void convertedOnlyWhenAsked();
    void reserveServesBitmapsOfAnySize();
    void reserveStaysWithinTheKeptLimit();
};

void TestPdfBitmapMemory::bitmapOfTheSizeAsked_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("greyscale, odd width") << QSize(101, 7) << QImage::Format_Grayscale8;
    QTest::newRow("rgba") << QSize(64, 32) << QImage::Format_RGBA8888_Premultiplied;
}

void TestPdfBitmapMemory::bitmapOfTheSizeAsked()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QImage bitmap = PdfBitmapMemory::allocate(size, format);
    QCOMPARE(bitmap.size(), size);
    QCOMPARE(bitmap.format(), format);
    QCOMPARE(bitmap.bytesPerLine() % 4, 0);
    bitmap.fill(Qt::white); // every byte can be written
    QCOMPARE(bitmap.pixel(size.width() - 1, size.height() - 1), qRgb(255, 255, 255));
    QVERIFY(PdfBitmapMemory::allocate(QSize(0, 10), format).isNull());
}

void TestPdfBitmapMemory::memoryUsedAgainForTheSameSize()
{
    const QSize size(300, 200);
    QImage first = PdfBitmapMemory::allocate(size, QImage::Format_Grayscale8);
    const uchar *memory = first.constBits();
    const qsizetype before = PdfBitmapMemory::keptBytes();
    // Let go on another thread, as the GUI thread lets go of what the render threads made.
    std::thread([image = std::move(first)]() mutable { image = QImage(); }).join();
    QCOMPARE(PdfBitmapMemory::keptBytes(), before + 300 * 200);

    const QImage other = PdfBitmapMemory::allocate(QSize(200, 300 + 1), QImage::Format_Grayscale8);
    QVERIFY(other.constBits() != memory);
    const QImage again = PdfBitmapMemory::allocate(size, QImage::Format_Grayscale8);
    QCOMPARE(again.constBits(), memory);
    QCOMPARE(PdfBitmapMemory::keptBytes(), before);
}

void TestPdfBitmapMemory::keptOnlyOnceTheLastCopyIsGone()
{
    QImage bitmap = PdfBitmapMemory::allocate(QSize(64, 64), QImage::Format_RGBA8888_Premultiplied);
    const QImage copy = bitmap; // as the page cache and the texture share one bitmap
    const qsizetype before = PdfBitmapMemory::keptBytes();
    bitmap = QImage();
    QCOMPARE(PdfBitmapMemory::keptBytes(), before);
    QCOMPARE(copy.size(), QSize(64, 64));
}

void TestPdfBitmapMemory::keptUpToTheLimit()
{
    // Bitmaps of a quarter of the limit each: letting go of eight keeps at most the limit.
    const QSize quarter(4096, int(PdfBitmapMemory::kKeptBytes / 4 / 4096));
    QList<QImage> bitmaps;
    for (int i = 0; i < 8; ++i)
        bitmaps.append(PdfBitmapMemory::allocate(quarter, QImage::Format_Grayscale8));
    bitmaps.clear();
    QVERIFY(PdfBitmapMemory::keptBytes() <= PdfBitmapMemory::kKeptBytes);
    QVERIFY(PdfBitmapMemory::keptBytes() >= PdfBitmapMemory::kKeptBytes / 2);
}

void TestPdfBitmapMemory::keptUpToAChildsShare()
{
    const QSize quarter(4096, int(PdfBitmapMemory::kKeptBytes / 4 / 4096));
    QList<QImage> bitmaps;
    for (int i = 0; i < 4; ++i)
        bitmaps.append(PdfBitmapMemory::allocate(quarter, QImage::Format_Grayscale8));
    bitmaps.clear();
    QVERIFY(PdfBitmapMemory::keptBytes() > PdfBitmapMemory::kKeptBytes / 2);

    // Lowered: what is kept beyond the share goes at once, and no more is kept afterwards.
    const qsizetype share = PdfBitmapMemory::kKeptBytes / PdfRenderBudget::kCopies;
    PdfBitmapMemory::keepAtMost(share);
    QVERIFY(PdfBitmapMemory::keptBytes() <= share);
    for (int i = 0; i < 8; ++i)
        bitmaps.append(PdfBitmapMemory::allocate(quarter, QImage::Format_Grayscale8));
    // A bitmap larger than the share is still made, and not kept.
    const QSize overShare(4096, int(share / 4096) + 1);
    QImage large = PdfBitmapMemory::allocate(overShare, QImage::Format_Grayscale8);
    QCOMPARE(large.size(), overShare);
    large.fill(7);
    QCOMPARE(large.constScanLine(overShare.height() - 1)[4095], 7);
    large = QImage();
    bitmaps.clear();
    QVERIFY(PdfBitmapMemory::keptBytes() <= share);
    QVERIFY(PdfBitmapMemory::keptBytes() >= share / 2);
    // Nothing kept for the tests after this one, and the bound back as it was.
    PdfBitmapMemory::keepAtMost(0);
    QCOMPARE(PdfBitmapMemory::keptBytes(), PdfBitmapMemory::reservedBytes());
    PdfBitmapMemory::keepAtMost(PdfBitmapMemory::kKeptBytes);
}

void TestPdfBitmapMemory::convertedPixelForPixel_data()
{
    QTest::addColumn<QImage::Format>("from");
    QTest::addColumn<QImage::Format>("to");
    QTest::newRow("greyscale to RGB32") << QImage::Format_Grayscale8 << QImage::Format_RGB32;
    QTest::newRow("greyscale to ARGB32 premultiplied")
            << QImage::Format_Grayscale8 << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGBA to RGB32") << QImage::Format_RGBA8888_Premultiplied << QImage::Format_RGB32;
    QTest::newRow("RGBA to ARGB32 premultiplied")
            << QImage::Format_RGBA8888_Premultiplied << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGBA to RGB888, by QImage")
            << QImage::Format_RGBA8888_Premultiplied << QImage::Format_RGB888;
}

void TestPdfBitmapMemory::convertedPixelForPixel()
{
    QFETCH(QImage::Format, from);
    QFETCH(QImage::Format, to);
    // An opaque page with every grey level, or distinct red, green and blue in every pixel, and
    // rows that end in padding (odd width).
    QImage bitmap = PdfBitmapMemory::allocate(QSize(257, 3), from);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const int v = x % 256;
            bitmap.setPixel(x, y,
                            from == QImage::Format_Grayscale8
                                    ? qRgb(v, v, v)
                                    : qRgb(v, (v * 7 + y) % 256, 255 - v));
        }
    }
    const QImage converted = PdfBitmapMemory::converted(bitmap, to);
    QCOMPARE(converted.format(), to);
    QCOMPARE(converted.size(), bitmap.size());
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            QCOMPARE(converted.pixel(x, y), bitmap.pixel(x, y));
    }
}

void TestPdfBitmapMemory::convertedOnlyWhenAsked()
{
    const QImage bitmap = PdfBitmapMemory::allocate(QSize(8, 8), QImage::Format_Grayscale8);
    QCOMPARE(PdfBitmapMemory::converted(bitmap, QImage::Format_Invalid).constBits(),
             bitmap.constBits());
    QCOMPARE(PdfBitmapMemory::converted(bitmap, QImage::Format_Grayscale8).constBits(),
             bitmap.constBits());
    QVERIFY(PdfBitmapMemory::converted(QImage(), QImage::Format_RGB32).isNull());
}

// Memory faulted in ahead serves the next bitmaps whatever their size, in whole pages cut from its
// front, counts as kept memory, and a let-go bitmap cut from it is kept like any other.
void TestPdfBitmapMemory::reserveServesBitmapsOfAnySize()
{
#if defined(Q_OS_UNIX)
    QCOMPARE(PdfBitmapMemory::reservedBytes(), 0);
    const qsizetype keptBefore = PdfBitmapMemory::keptBytes();
    const qsizetype wanted = qsizetype(1) << 20;
    QVERIFY(keptBefore + wanted <= PdfBitmapMemory::kKeptBytes);
    PdfBitmapMemory::reserve(wanted);
    QCOMPARE(PdfBitmapMemory::reservedBytes(), wanted);
    QCOMPARE(PdfBitmapMemory::keptBytes(), keptBefore + wanted);
    PdfBitmapMemory::reserve(wanted); // one reserve at a time
    QCOMPARE(PdfBitmapMemory::reservedBytes(), wanted);

    // 301 x 200 grey rows of 304 bytes: 60,800 bytes, cut as 15 pages of 4 KB.
    QImage first = PdfBitmapMemory::allocate(QSize(301, 200), QImage::Format_Grayscale8);
    const qsizetype cut = 15 * 4096;
    QCOMPARE(PdfBitmapMemory::reservedBytes(), wanted - cut);
    // 65 x 64 RGBA: 16,640 bytes, 5 pages.
    QImage second = PdfBitmapMemory::allocate(QSize(65, 64), QImage::Format_RGBA8888_Premultiplied);
    QCOMPARE(PdfBitmapMemory::reservedBytes(), wanted - cut - 5 * 4096);
    QCOMPARE(second.constBits(), first.constBits() + cut); // one after the other
    first.fill(Qt::black);
    second.fill(Qt::white);
    QCOMPARE(first.pixel(300, 199), qRgb(0, 0, 0));
    QCOMPARE(second.pixel(64, 63), qRgb(255, 255, 255));

    // Too large for what is left: from the allocator, the reserve untouched.
    const qsizetype left = PdfBitmapMemory::reservedBytes();
    const QImage large = PdfBitmapMemory::allocate(QSize(1024, 1024), QImage::Format_RGB32);
    QVERIFY(!large.isNull());
    QCOMPARE(PdfBitmapMemory::reservedBytes(), left);

    // Let go, the first is kept for its size like any bitmap, and served again.
    const uchar *memory = first.constBits();
    first = QImage();
    QCOMPARE(PdfBitmapMemory::allocate(QSize(301, 200), QImage::Format_Grayscale8).constBits(),
             memory);
#else
    QSKIP("memory is reserved by page on Unix only");
#endif
}

void TestPdfBitmapMemory::reserveStaysWithinTheKeptLimit()
{
#if defined(Q_OS_UNIX)
    // Use the rest of the reserve, then fill the kept memory to its limit with let-go bitmaps.
    const QSize page(1024, 1);
    QList<QImage> cuts;
    while (PdfBitmapMemory::reservedBytes() > 0)
        cuts.append(PdfBitmapMemory::allocate(page, QImage::Format_Grayscale8));
    cuts.clear();
    const QSize quarter(4096, int(PdfBitmapMemory::kKeptBytes / 4 / 4096));
    QList<QImage> bitmaps;
    for (int i = 0; i < 4; ++i)
        bitmaps.append(PdfBitmapMemory::allocate(quarter, QImage::Format_Grayscale8));
    bitmaps.clear();
    const qsizetype room = PdfBitmapMemory::kKeptBytes - PdfBitmapMemory::keptBytes();
    PdfBitmapMemory::reserve(PdfBitmapMemory::kReserveBytes);
    QVERIFY(PdfBitmapMemory::reservedBytes() <= room);
    QVERIFY(PdfBitmapMemory::keptBytes() <= PdfBitmapMemory::kKeptBytes);
#else
    QSKIP("memory is reserved by page on Unix only");
#endif
}

QTEST_GUILESS_MAIN(TestPdfBitmapMemory)
#include "tst_pdf_bitmap_memory.moc"
