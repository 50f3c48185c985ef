// SPDX-License-Identifier: AGPL-3.0-or-later
// Page bitmap memory used again: a let-go bitmap's memory serves the next bitmap of its byte size,
// only once its last copy is gone, and no more than the kept limit waits for reuse.

#include "pdf/pdf_bitmap_memory.h"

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

QTEST_GUILESS_MAIN(TestPdfBitmapMemory)
#include "tst_pdf_bitmap_memory.moc"
