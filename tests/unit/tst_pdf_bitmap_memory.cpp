// SPDX-License-Identifier: AGPL-3.0-or-later
// Page bitmap memory used again: a let-go bitmap's memory serves the next bitmap of its byte size,
// only once its last copy is gone, and no more than the kept limit waits for reuse; bitmaps
// converted into the format a view draws.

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
    void convertedPixelForPixel_data();
    void convertedPixelForPixel();
    void convertedOnlyWhenAsked();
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
    QTest::newRow("RGBA to RGB888, by QImage") << QImage::Format_RGBA8888_Premultiplied
                                               << QImage::Format_RGB888;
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
            bitmap.setPixel(x, y, from == QImage::Format_Grayscale8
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
    QCOMPARE(PdfBitmapMemory::converted(bitmap, QImage::Format_Invalid).constBits(), bitmap.constBits());
    QCOMPARE(PdfBitmapMemory::converted(bitmap, QImage::Format_Grayscale8).constBits(), bitmap.constBits());
    QVERIFY(PdfBitmapMemory::converted(QImage(), QImage::Format_RGB32).isNull());
}

QTEST_GUILESS_MAIN(TestPdfBitmapMemory)
#include "tst_pdf_bitmap_memory.moc"
