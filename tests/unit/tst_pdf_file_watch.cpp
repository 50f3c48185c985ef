// SPDX-License-Identifier: AGPL-3.0-or-later
// Following the file of an open book: which changes at its path count, that the first one is told
// once, that a file still being written settles only once it stands still, and that a notice the
// system gives (also for a file renamed over the watched one) needs no look of the reader's.

#include "pdf_file_watch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using sorin::PdfFileWatch;

namespace {

bool write(const QString &path, const QByteArray &bytes,
           QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

const QByteArray kBook = QByteArray(4000, 'b');

/// A book in a folder of its own, watched from the start.
struct WatchedBook
{
    QTemporaryDir dir;
    QString path = dir.filePath(u"book.pdf"_s);
    bool written = dir.isValid() && write(path, kBook);
    PdfFileWatch watch{path};
    QSignalSpy changed{&watch, &PdfFileWatch::changed};
    QSignalSpy settled{&watch, &PdfFileWatch::settled};
};

} // namespace

class TestPdfFileWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data();
    void changes();
    void downloadSettlesOnceWritten();
    void noticedWithoutALook_data();
    void noticedWithoutALook();
    void restartFollowsTheNewFile();
};

void TestPdfFileWatch::changes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("counts");

    QTest::newRow("written in place, same length") << u"overwrite"_s << true;
    QTest::newRow("grown") << u"append"_s << true;
    QTest::newRow("truncated to half") << u"half"_s << true;
    QTest::newRow("emptied") << u"empty"_s << true;
    QTest::newRow("another file renamed over it") << u"rename"_s << true;
    QTest::newRow("deleted: the open file is still read") << u"delete"_s << false;
    QTest::newRow("deleted, then another put there") << u"recreate"_s << true;
    QTest::newRow("another file of the folder changed") << u"neighbour"_s << false;
    QTest::newRow("nothing") << QString() << false;
}

void TestPdfFileWatch::changes()
{
    QFETCH(QString, change);
    QFETCH(bool, counts);

    WatchedBook book;
    QVERIFY(book.written);

    // Written from the start, at the same length: only the time of the change tells it. The
    // file system's clock may not have moved since the file was made, so it is set apart.
    const auto later = [&book] {
        QFile file(book.path);
        return file.open(QIODevice::ReadWrite)
               && file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                   QFileDevice::FileModificationTime);
    };
    if (change == u"overwrite")
        QVERIFY(write(book.path, QByteArray(kBook.size(), 'c'), QIODevice::ReadWrite) && later());
    else if (change == u"append")
        QVERIFY(write(book.path, "more", QIODevice::Append));
    else if (change == u"half")
        QVERIFY(QFile::resize(book.path, kBook.size() / 2));
    else if (change == u"empty")
        QVERIFY(QFile::resize(book.path, 0));
    else if (change == u"rename")
        QVERIFY(write(book.dir.filePath(u"new.pdf"_s), kBook)
                && ::rename(qPrintable(book.dir.filePath(u"new.pdf"_s)), qPrintable(book.path))
                           == 0);
    else if (change == u"delete")
        QVERIFY(QFile::remove(book.path));
    else if (change == u"recreate")
        QVERIFY(QFile::remove(book.path) && write(book.path, "%PDF-other"));
    else if (change == u"neighbour")
        QVERIFY(write(book.dir.filePath(u"other.pdf"_s), kBook));

    book.watch.look();
    QCOMPARE(book.watch.isChanged(), counts);
    QCOMPARE(book.changed.count(), counts ? 1 : 0);
    if (!counts)
        return;
    book.watch.look(); // a further look at the same change tells nothing new
    QCOMPARE(book.changed.count(), 1);
    QVERIFY(book.settled.wait());
    QCOMPARE(book.settled.count(), 1);
    QCOMPARE(book.changed.count(), 1);
}

void TestPdfFileWatch::downloadSettlesOnceWritten()
{
    WatchedBook book;
    QVERIFY(book.written);

    // Emptied, then written a piece at a time, each piece looked at (as a notice would): the file
    // settles only once, as it stands at the end.
    QVERIFY(QFile::resize(book.path, 0));
    book.watch.look();
    for (int piece = 0; piece < 8; ++piece) {
        QVERIFY(write(book.path, QByteArray(1000, char('a' + piece)), QIODevice::Append));
        book.watch.look();
    }
    QCOMPARE(book.changed.count(), 1);
    QVERIFY(book.settled.wait());
    QCOMPARE(book.settled.count(), 1);
    QCOMPARE(QFileInfo(book.path).size(), 8000);
    const auto settledAt = PdfFileWatch::stampOf(book.path);
    QVERIFY(settledAt);
    QCOMPARE(settledAt->size, 8000);
}

void TestPdfFileWatch::noticedWithoutALook_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("written in place") << false;
    // The system's watch on the file goes with the file renamed away; the folder's sees it.
    QTest::newRow("renamed over") << true;
}

void TestPdfFileWatch::noticedWithoutALook()
{
    QFETCH(bool, rename);

    WatchedBook book;
    QVERIFY(book.written);
    if (rename)
        QVERIFY(write(book.dir.filePath(u"new.pdf"_s), "%PDF-new")
                && ::rename(qPrintable(book.dir.filePath(u"new.pdf"_s)), qPrintable(book.path))
                           == 0);
    else
        QVERIFY(write(book.path, "more", QIODevice::Append));
    QVERIFY(book.settled.wait());
    QCOMPARE(book.changed.count(), 1);

    // Restarted from the new file, the watch sees the next change as well: its watch was put
    // back on the file now at the path.
    book.watch.restart();
    QVERIFY(write(book.path, "again", QIODevice::Append));
    QVERIFY(book.changed.wait());
}

void TestPdfFileWatch::restartFollowsTheNewFile()
{
    WatchedBook book;
    QVERIFY(book.written);
    QVERIFY(QFile::resize(book.path, 10));
    book.watch.look();
    QVERIFY(book.watch.isChanged());

    // The file at the path now is the one opened again: it is no change of its own.
    book.watch.restart();
    QVERIFY(!book.watch.isChanged());
    book.watch.look();
    QVERIFY(!book.watch.isChanged());
    QCOMPARE(book.changed.count(), 1);
}

QTEST_GUILESS_MAIN(TestPdfFileWatch)
#include "tst_pdf_file_watch.moc"
