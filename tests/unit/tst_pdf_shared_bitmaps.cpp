// SPDX-License-Identifier: AGPL-3.0-or-later
// A render child's bitmaps in shared memory files: a file the reader gives back serves the next
// bitmap of its byte size, and only then; a file is never resized once handed over; the files
// kept and those awaited are bounded; the reserve and the spare serve the first bitmaps; a child
// that gives back what it keeps spares what is in use.

#include "bitmaps/pdf_bitmap_memory.h"
#include "bitmaps/pdf_shared_bitmaps.h"
#include "mupdf/pdf_render_budget.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace sorin;

namespace {

/// The file behind `bitmap` (its inode), or 0.
ino_t fileId(const QImage &bitmap)
{
    struct stat info = {};
    const int fd = PdfSharedBitmaps::fileOf(bitmap);
    return fd >= 0 && ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

QImage grey(int width, int height)
{
    return PdfSharedBitmaps::allocate(QSize(width, height), QImage::Format_Grayscale8);
}

} // namespace

class TestPdfSharedBitmaps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The reserve first: it serves only the first bitmap made after it.
    void reserveServesTheFirstBitmapThatFits()
    {
        PdfSharedBitmaps::reserve(1 << 20);
        QCOMPARE(PdfSharedBitmaps::reservedBytes(), 1 << 20);
        // Too large: a file of its own, the reserve untouched.
        const QImage large = grey(1024, 1025);
        QVERIFY(!large.isNull());
        QCOMPARE(PdfSharedBitmaps::reservedBytes(), 1 << 20);
        // Fits: cut from the reserve, the file shrunk to the bitmap.
        QImage small = grey(300, 200);
        QVERIFY(!small.isNull());
        QCOMPARE(PdfSharedBitmaps::reservedBytes(), 0);
        struct stat info = {};
        QCOMPARE(::fstat(PdfSharedBitmaps::fileOf(small), &info), 0);
        QCOMPARE(qint64(info.st_size), 300 * 200);
        small.fill(7);
        QCOMPARE(small.constScanLine(199)[299], uchar(7));
    }

    // The reader maps the file it is sent: it must not be able to shrink under the reader.
    void filesAreSealedAgainstResizing()
    {
        const QImage bitmap = grey(64, 64);
        const int seals = ::fcntl(PdfSharedBitmaps::fileOf(bitmap), F_GET_SEALS);
        QCOMPARE(seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL),
                 F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    }

    void givenBackFileServesTheNextBitmapOfItsSize()
    {
        QImage first = grey(301, 211);
        const ino_t firstFile = fileId(first);
        QVERIFY(firstFile != 0);
        QVERIFY(PdfSharedBitmaps::handOver(first, 101) >= 0);
        first = QImage();
        QCOMPARE(PdfSharedBitmaps::awaitedFiles(), 1);
        // Not given back yet: the reader may still map it, so the next bitmap has a file of its own.
        QImage second = grey(301, 211);
        QVERIFY(fileId(second) != firstFile);
        QVERIFY(PdfSharedBitmaps::handOver(second, 102) >= 0);

        const qsizetype keptBefore = PdfSharedBitmaps::keptBytes();
        PdfSharedBitmaps::givenBack(999); // never handed over
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore);
        PdfSharedBitmaps::givenBack(101);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 304 * 211); // rows of whole words
        PdfSharedBitmaps::givenBack(101); // once only
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 304 * 211);

        // Another size has a file of its own; this one has the given-back file, and the second,
        // still the reader's, is not drawn over.
        second.fill(9);
        QVERIFY(fileId(grey(400, 211)) != firstFile);
        QImage third = grey(301, 211);
        QCOMPARE(fileId(third), firstFile);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore);
        third.fill(1);
        QCOMPARE(second.constScanLine(210)[300], uchar(9));
    }

    void givenBackBeforeItIsLetGoHere()
    {
        // Given back while this process still holds it (the reply had only just gone): kept once
        // it is let go here, and not before.
        QImage bitmap = grey(128, 77);
        const ino_t file = fileId(bitmap);
        QVERIFY(PdfSharedBitmaps::handOver(bitmap, 201) >= 0);
        const qsizetype keptBefore = PdfSharedBitmaps::keptBytes();
        PdfSharedBitmaps::givenBack(201);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore);
        bitmap = QImage();
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 128 * 77);
        QCOMPARE(fileId(grey(128, 77)), file);
    }

    void awaitedFilesAreBounded()
    {
        QList<QImage> bitmaps;
        for (int i = 0; i <= PdfSharedBitmaps::kAwaitedFiles; ++i) {
            bitmaps.append(grey(16, 16 + i));
            QVERIFY(PdfSharedBitmaps::handOver(bitmaps.last(), 1000 + i) >= 0);
        }
        bitmaps.clear();
        QCOMPARE(PdfSharedBitmaps::awaitedFiles(), PdfSharedBitmaps::kAwaitedFiles);
        // The oldest was closed: giving it back keeps nothing.
        const qsizetype keptBefore = PdfSharedBitmaps::keptBytes();
        PdfSharedBitmaps::givenBack(1000);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore);
        PdfSharedBitmaps::givenBack(1001);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 16 * 17);
    }

    // After a far jump nothing comes back for a while: a spare of the last size is made ahead.
    void warmUpMakesASpareOfTheLastSizeHandedOver()
    {
        QImage bitmap = grey(333, 222);
        QVERIFY(PdfSharedBitmaps::handOver(bitmap, 3001) >= 0);
        bitmap = QImage();
        const qsizetype keptBefore = PdfSharedBitmaps::keptBytes();
        PdfSharedBitmaps::warmUp();
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 336 * 222);
        PdfSharedBitmaps::warmUp(); // once only
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 336 * 222);
        const QImage next = grey(333, 222);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore);
    }

    // A render child whose reader stopped paging gives back what it keeps, of both kinds and the
    // reserves, but a file for the next page; no bitmap still in use, nor a file the reader still
    // maps; and it keeps again.
    void givingBackWhatIsKeptSparesWhatIsInUse()
    {
        const qsizetype keptBefore = PdfSharedBitmaps::keptBytes(); // by the tests before
        PdfBitmapMemory::reserve(PdfBitmapMemory::kReserveBytes);
        QImage fromReserve = PdfBitmapMemory::allocate(QSize(256, 100), QImage::Format_Grayscale8);
        PdfBitmapMemory::allocate(QSize(512, 100), QImage::Format_Grayscale8); // let go: kept
        QImage awaited = grey(123, 45);
        QVERIFY(PdfSharedBitmaps::handOver(awaited, 4001) >= 0);
        awaited.fill(5);
        // Three pages' files given back, of two sizes; the next page takes one of them.
        QList<QImage> pages{grey(99, 45), grey(99, 45), grey(77, 45)};
        for (int i = 0; i < 3; ++i)
            QVERIFY(PdfSharedBitmaps::handOver(pages[i], 4002 + i) >= 0);
        pages.clear();
        for (int i = 0; i < 3; ++i)
            PdfSharedBitmaps::givenBack(4002 + i);
        const QImage next = grey(99, 45);
        QVERIFY(PdfSharedBitmaps::handOver(next, 4005) >= 0);
        PdfSharedBitmaps::reserve(1 << 20);
        QVERIFY(PdfBitmapMemory::keptBytes() > 0);
        QVERIFY(PdfBitmapMemory::reservedBytes() > 0);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), keptBefore + 100 * 45 + 80 * 45);
        const int awaitedBefore = PdfSharedBitmaps::awaitedFiles();

        PdfRenderBudget::giveBackWhatIsKept();
        QCOMPARE(PdfBitmapMemory::keptBytes(), 0);
        QCOMPARE(PdfBitmapMemory::reservedBytes(), 0);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), 100 * 45);
        QCOMPARE(PdfSharedBitmaps::reservedBytes(), 0);
        QCOMPARE(PdfSharedBitmaps::awaitedFiles(), awaitedBefore);
        // One file of the last page's size is left. The bitmap cut from the reserve and the file
        // handed over are still whole.
        fromReserve.fill(3);
        QCOMPARE(fromReserve.constScanLine(99)[255], uchar(3));
        QCOMPARE(awaited.constScanLine(44)[122], uchar(5));

        // Let go afterwards, both are kept again for the next pages.
        fromReserve = QImage();
        QCOMPARE(PdfBitmapMemory::keptBytes(), 256 * 100);
        awaited = QImage();
        PdfSharedBitmaps::givenBack(4001);
        QCOMPARE(PdfSharedBitmaps::keptBytes(), 100 * 45 + 124 * 45);
        PdfRenderBudget::giveBackWhatIsKept();
    }

    // Last: it fills the kept files up to their bound.
    void keptFilesAreBounded()
    {
        const int rows = int(PdfSharedBitmaps::kKeptBytes / 4 / 4096);
        for (int i = 0; i < 6; ++i) {
            QImage quarter = grey(4096, rows);
            QVERIFY(PdfSharedBitmaps::handOver(quarter, 2000 + i) >= 0);
        }
        for (int i = 0; i < 6; ++i)
            PdfSharedBitmaps::givenBack(2000 + i);
        QVERIFY(PdfSharedBitmaps::keptBytes() <= PdfSharedBitmaps::kKeptBytes);
        QVERIFY(PdfSharedBitmaps::keptBytes() >= PdfSharedBitmaps::kKeptBytes / 2);

        // A child's share: what is kept beyond it is closed at once, and no more is kept after.
        const qsizetype share = PdfSharedBitmaps::kKeptBytes / PdfRenderBudget::kCopies;
        PdfSharedBitmaps::keepAtMost(share);
        QVERIFY(PdfSharedBitmaps::keptBytes() <= share);
        for (int i = 0; i < 6; ++i) {
            QImage quarter = grey(4096, rows);
            QVERIFY(PdfSharedBitmaps::handOver(quarter, 2100 + i) >= 0);
        }
        for (int i = 0; i < 6; ++i)
            PdfSharedBitmaps::givenBack(2100 + i);
        QVERIFY(PdfSharedBitmaps::keptBytes() <= share);
        QVERIFY(PdfSharedBitmaps::keptBytes() >= share / 2);
        PdfSharedBitmaps::keepAtMost(PdfSharedBitmaps::kKeptBytes);
    }
};

QTEST_GUILESS_MAIN(TestPdfSharedBitmaps)
#include "tst_pdf_shared_bitmaps.moc"
