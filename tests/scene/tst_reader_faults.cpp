// SPDX-License-Identifier: AGPL-3.0-or-later
// The whole interface, offscreen, under faults: what the dialog program prints, files that cannot
// be opened, files that change under an open reader (opened again at the same page, or the last
// there is now, never a blank page shown), documents without pages or with a page that cannot be
// drawn, and a storm of jumps, taps and wheel turns. Each ends as the reader promises (a message
// bar, the open-failure dialog over the home screen, or the placeholder) and the reader stays
// usable: afterwards a good book still opens and shows its page.
//
// The file dialog is the real dialog-program dialog, run with a fake `qarma` first on PATH that
// prints what the test says.

#include "app/reader_fixture.h"
#include "app/shown_text.h"
#include "files/pdf_fixtures.h"
#include "platform/dialog_program_file_dialog.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_rasteriser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

/// The most memory this whole test may take: the rendering library's limit (1 GB) and the rest.
constexpr qint64 kMemoryCapBytes = qint64(1600) << 20;

/// The book every test opens to show that the reader still works.
const QList<QSizeF> kSmallPages(12, QSizeF(200, 300));

/// A book of `pages` pages whose first page takes the renderer well over a minute (a small
/// drawing ten times ten times ... seven levels deep: a million fills) while using little
/// memory; the other pages are plain.
QByteArray bookWithSlowFirstPage(int pages)
{
    constexpr int kLevels = 7;
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    const auto stream = [](const QByteArray &dictionary, const QByteArray &content) {
        return "<< " + dictionary + " /Length " + QByteArray::number(content.size())
               + " >>\nstream\n" + content + "\nendstream";
    };
    QByteArray kids;
    for (int page = 1; page <= pages; ++page) {
        const int id = int(objects.size()) + 1;
        kids += QByteArray::number(id) + " 0 R ";
        const QByteArray resources = page == 1 ? "/Resources << /XObject << /X "
                                                         + QByteArray::number(id + 2) + " 0 R >> >>"
                                               : QByteArray();
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] " + resources
                       + " /Contents " + QByteArray::number(id + 1) + " 0 R >>");
        objects.append(stream({}, page == 1 ? "/X Do" : "0.5 g 20 20 100 100 re f"));
        if (page != 1)
            continue;
        for (int level = 0; level < kLevels; ++level) {
            const int next = int(objects.size()) + 2;
            QByteArray content = "0.2 0.4 0.6 rg 10 10 200 200 re f";
            QByteArray dictionary = "/Type /XObject /Subtype /Form /BBox [0 0 300 400]";
            if (level < kLevels - 1) {
                content.clear();
                for (int k = 0; k < 10; ++k)
                    content += "q 1 0 0 1 " + QByteArray::number(k) + " " + QByteArray::number(k)
                               + " cm /X Do Q ";
                dictionary +=
                        " /Resources << /XObject << /X " + QByteArray::number(next) + " 0 R >> >>";
            }
            objects.append(stream(dictionary, content));
        }
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdftest::handWrittenPdf(objects);
}

/// The interface with the real file dialog, which runs the dialog program, in an 800 x 600 window.
struct DialogProgramReader : Reader
{
    bool exposed = false;

    explicit DialogProgramReader(RunningPlatform::Kind platform = RunningPlatform::Linux)
        : Reader(platform, QSize(800, 600), new DialogProgramFileDialog)
    {
        exposed = window && QTest::qWaitForWindowExposed(window);
    }

    /// Presses "Ok" on the open-failure dialog once the screens have settled; whether it closed.
    bool pressOpenFailedOk()
    {
        auto *ok = find(u"openFailedOk"_s);
        if (!ok || !QTest::qWaitFor([this] { return settled(); }))
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {},
                          ok->mapToScene(ok->boundingRect().center()).toPoint());
        return QTest::qWaitFor(
                [this] { return !openFailedDialog()->property("visible").toBool(); });
    }
};

} // namespace

class TestReaderFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { qputenv("PATH", m_savedPath); }

    void dialogProgram_data();
    void dialogProgram();
    void fileNameNotUtf8();
    void fileChangesWhileOpen_data();
    void fileChangesWhileOpen();
    void documentWithoutPages();
    void pageThatCannotBeDrawn();
    void renderOutOfMemory();
    void runawayRenderIsStopped();
    void jumpBeforeThePagesAreMeasured_data();
    void jumpBeforeThePagesAreMeasured();
    void manyQuickJumps_data();
    void manyQuickJumps();

private:
    /// The fake dialog program prints `path` (and exits 0).
    void answerWith(const QString &path) { dialogRuns("printf '%s\\n' " + shellQuoted(path)); }
    /// The fake dialog program runs `script`.
    void dialogRuns(const QByteArray &script);
    static QByteArray shellQuoted(const QString &text)
    {
        return "'" + text.toUtf8().replace("'", "'\\''") + "'";
    }
    /// Opens the small book through the dialog and sees its first page drawn: the reader works.
    void stillUsable(DialogProgramReader &reader);

    QTemporaryDir m_bin;
    QTemporaryDir m_files;
    QByteArray m_savedPath;
    QString m_book;
};

void TestReaderFaults::initTestCase()
{
    QVERIFY(m_bin.isValid() && m_files.isValid());
    QVERIFY(pdftest::writeAll(m_files.path()));
    m_book = m_files.filePath(u"small.pdf"_s);
    QVERIFY(pdftest::writeBook(m_book, kSmallPages));
}

void TestReaderFaults::init()
{
    m_savedPath = qgetenv("PATH");
    // The fake program first; the shell and printf it uses from the system.
    qputenv("PATH", m_bin.path().toLocal8Bit() + ":/usr/bin:/bin");
}

void TestReaderFaults::dialogRuns(const QByteArray &script)
{
    // qarma is the most preferred dialog program, so a machine's own zenity never answers.
    QFile file(m_bin.filePath(u"qarma"_s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + script + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestReaderFaults::stillUsable(DialogProgramReader &reader)
{
    QTRY_COMPARE(reader.depth(), 1);
    QTRY_VERIFY(reader.settled());
    QTRY_VERIFY(reader.dialogClosed());
    answerWith(m_book);
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_VERIFY(reader.pageShown(1));
    reader.close();
    QTRY_COMPARE(reader.depth(), 1);
}

void TestReaderFaults::dialogProgram_data()
{
    QTest::addColumn<QString>("fileName"); // made in a fresh folder; empty: none
    QTest::addColumn<QByteArray>(
            "script"); // with a file: run before its path is printed; without: all
    QTest::addColumn<QString>("outcome"); // reader, failure, message, nothing
    QTest::addColumn<QString>("message"); // the message bar's text; empty: any

    // One line of 4 MB on the error output: far beyond what is kept of it.
    const QByteArray flood = "head -c 4000000 /dev/zero | tr '\\0' x >&2";
    const QString cutReason = QString(DialogProgramFileDialog::kMaxReasonChars, u'x') + u'…';

    QTest::newRow("path with spaces and non-ASCII")
            << u"読者の本  vol 2.pdf"_s << QByteArray() << u"reader"_s << QString();
    QTest::newRow("name with a leading dash")
            << u"-rf.pdf"_s << QByteArray() << u"reader"_s << QString();
    QTest::newRow("name with quotes and a dollar")
            << u"it's $HOME \"x\".pdf"_s << QByteArray() << u"reader"_s << QString();
    QTest::newRow("floods its error output, then answers")
            << u"book.pdf"_s << flood << u"reader"_s << QString();
    QTest::newRow("path that does not exist")
            << QString() << QByteArray("echo /nowhere/at/all.pdf") << u"failure"_s << QString();
    QTest::newRow("a directory") << QString() << QByteArray("echo /") << u"failure"_s << QString();
    QTest::newRow("garbage") << QString()
                             << QByteArray("printf '\\001\\033[2J\\377\\376 not a path \\b\\n'")
                             << u"failure"_s << QString();
    // The dialog chooses one file: two lines are one name with a newline in it, here none that exists.
    QTest::newRow("several lines")
            << QString() << QByteArray("echo /a.pdf; echo /b.pdf") << u"failure"_s << QString();
    QTest::newRow("crash") << QString() << QByteArray("kill -SEGV $$") << u"message"_s << QString();
    QTest::newRow("fails") << QString() << QByteArray("echo broken >&2; exit 3") << u"message"_s
                           << u"The file dialog failed (exit status 3): broken"_s;
    QTest::newRow("fails with several lines")
            << QString() << QByteArray("printf '\\n  first\\nsecond\\n' >&2; exit 3")
            << u"message"_s << u"The file dialog failed (exit status 3): first"_s;
    QTest::newRow("fails with markup")
            << QString() << QByteArray("echo '<b>bold</b> &amp; <i>x</i>' >&2; exit 3")
            << u"message"_s
            << u"The file dialog failed (exit status 3): <b>bold</b> &amp; <i>x</i>"_s;
    QTest::newRow("floods its error output, then fails")
            << QString() << flood + "; exit 3" << u"message"_s
            << u"The file dialog failed (exit status 3): "_s + cutReason;
    QTest::newRow("cancel") << QString() << QByteArray("exit 1") << u"nothing"_s << QString();
}

void TestReaderFaults::dialogProgram()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, script);
    QFETCH(QString, outcome);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QString path;
    if (!fileName.isEmpty()) {
        path = dir.filePath(fileName);
        QVERIFY(pdftest::writeBook(path, kSmallPages));
        dialogRuns(script + "\nprintf '%s\\n' " + shellQuoted(path));
    } else {
        dialogRuns(script);
    }
    DialogProgramReader reader;
    QVERIFY(reader.exposed);
    reader.tapHome();
    if (outcome == u"reader") {
        QTRY_VERIFY(reader.readerScreen());
        // The chosen path reaches the renderer exactly as the dialog printed it.
        QCOMPARE(reader.document()->path(), path);
        QCOMPARE(reader.readerScreen()->property("name").toString(), fileName);
        QTRY_VERIFY(reader.pageShown(1));
        QVERIFY(reader.log->lines.isEmpty());
        reader.close();
    } else if (outcome == u"failure") {
        QTRY_VERIFY(reader.openFailedShown());
        QCOMPARE(reader.depth(), 1);
        QCOMPARE(reader.log->lines.size(), 1);
        QVERIFY(!reader.log->lines.first().isEmpty());
        QVERIFY(reader.pressOpenFailedOk());
    } else if (outcome == u"message") {
        QTRY_VERIFY(!reader.messageBarText().isEmpty());
        QCOMPARE(reader.depth(), 1);
        if (!message.isEmpty()) {
            QCOMPARE(reader.messageBarText(), message);
            // Shown as written: markup in it is not drawn as markup.
            if (message.contains(u'<'))
                QVERIFY(showsLiterally(reader.messageBarLabel()));
        }
    } else {
        // The dialog has closed without a choice: nothing changes on screen.
        QTRY_VERIFY(reader.dialogClosed());
        QCOMPARE(reader.depth(), 1);
        QVERIFY(reader.messageBarText().isEmpty());
    }
    stillUsable(reader);
}

void TestReaderFaults::fileNameNotUtf8()
{
    // A book copied from an old archive has a Latin-1 name (bytes that are not UTF-8). The dialog
    // program prints those bytes; the reader opens that very file.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray bytes = folder + "/caf\xe9 \xff\xfe vol 1.pdf";
    const QString written = dir.filePath(u"book.pdf"_s);
    QVERIFY(pdftest::writeBook(written, kSmallPages));
    QCOMPARE(::rename(QFile::encodeName(written).constData(), bytes.constData()), 0);
    dialogRuns("printf '%s\\n' '" + bytes + "'");

    DialogProgramReader reader;
    QVERIFY(reader.exposed);
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_VERIFY(reader.pageShown(1));
    QVERIFY(!reader.openFailedShown());
    reader.close();
    stillUsable(reader);
}

void TestReaderFaults::fileChangesWhileOpen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("pages"); // afterwards; 0: the open-failure dialog over the home screen
    QTest::addColumn<int>("page"); // the page shown afterwards
    QTest::addColumn<bool>("spread");

    // The reader is at page 5 of 12. Cut to a third, the book has lost its page tree.
    QTest::newRow("truncated") << u"truncate"_s << 0 << 0 << false;
    QTest::newRow("overwritten by a longer book") << u"longer"_s << 20 << 5 << false;
    QTest::newRow("overwritten by a shorter book") << u"shorter"_s << 3 << 3 << false;
    QTest::newRow("emptied") << u"empty"_s << 0 << 0 << false;
    QTest::newRow("deleted: read on from the open file") << u"delete"_s << 12 << 5 << false;
    QTest::newRow("another book renamed over it") << u"rename"_s << 4 << 4 << false;
    QTest::newRow("written piece by piece (a download)") << u"download"_s << 7 << 5 << false;
    // Pages 5 and 6 side by side; four pages pair 3 and 4 at the end.
    QTest::newRow("spread: renamed over by a shorter book") << u"rename"_s << 4 << 3 << true;
    QTest::newRow("spread: overwritten by a longer book") << u"longer"_s << 20 << 5 << true;
}

void TestReaderFaults::fileChangesWhileOpen()
{
    QFETCH(QString, change);
    QFETCH(int, pages);
    QFETCH(int, page);
    QFETCH(bool, spread);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"book.pdf"_s);
    QVERIFY(pdftest::writeBook(path, QList<QSizeF>(12, QSizeF(300, 400))));
    answerWith(path);
    DialogProgramReader reader(spread ? RunningPlatform::MacOS : RunningPlatform::Linux);
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_VERIFY(reader.pageShown(1));
    reader.goToPage(5);
    QTRY_COMPARE(reader.currentPage(), 5);
    QTRY_VERIFY(reader.pageShown(5));
    // The file changes while the reader rests on page 5, its neighbours read ahead.
    QTRY_VERIFY(reader.idle());
    PdfRenderQueue *before = reader.document()->renderQueue();

    // Every other book has landscape pages, each with the mark of every page.
    const auto other = [](int count) {
        QTemporaryDir scratch;
        const QString file = scratch.filePath(u"other.pdf"_s);
        QFile written(file);
        return pdftest::writeBook(file, QList<QSizeF>(count, QSizeF(500, 300)))
                               && written.open(QIODevice::ReadOnly)
                       ? written.readAll()
                       : QByteArray();
    };
    QFile file(path);
    const auto inPlace = [&file](const QByteArray &bytes) {
        const bool written = file.open(QIODevice::ReadWrite | QIODevice::Truncate)
                             && file.write(bytes) == bytes.size();
        file.close();
        return written;
    };
    if (change == u"truncate") {
        QVERIFY(file.resize(file.size() / 3));
    } else if (change == u"longer") {
        QVERIFY(inPlace(other(20)));
    } else if (change == u"shorter") {
        QVERIFY(inPlace(other(3)));
    } else if (change == u"empty") {
        QVERIFY(file.resize(0));
    } else if (change == u"delete") {
        QVERIFY(file.remove());
    } else if (change == u"rename") {
        const QString next = dir.filePath(u"next.pdf"_s);
        QVERIFY(pdftest::writeFile(next, other(4)));
        QVERIFY(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData())
                == 0);
    } else if (change == u"download") {
        const QByteArray whole = other(7);
        QVERIFY(inPlace({}));
        for (qsizetype at = 0; at < whole.size(); at += 500) {
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write(whole.mid(at, 500)) > 0);
            file.close();
            QVERIFY(nextFrame(reader.window)); // the reader draws meanwhile
        }
    }
    const auto reopened = [&reader, before] {
        return reader.openFailedShown()
               || (reader.document() && reader.document()->renderQueue() != before);
    };
    if (change != u"delete")
        QTRY_VERIFY_WITH_TIMEOUT(reopened(), 10000);
    if (pages == 0) {
        QTRY_VERIFY_WITH_TIMEOUT(reader.openFailedShown(), 10000);
        QTRY_COMPARE(reader.depth(), 1);
        QCOMPARE(reader.log->lines.size(), 1);
        // Left as by the close action: the next book starts at its first page.
        QCOMPARE(reader.state()->currentPage(), 1);
        QVERIFY(reader.pressOpenFailedOk());
        stillUsable(reader);
        return;
    }
    QVERIFY(!reader.openFailedShown());
    // The same page, or the last there is now; in the spread, the pair the strip can show there.
    QTRY_COMPARE(reader.state()->totalPages(), pages);
    QTRY_COMPARE(reader.currentPage(), page);
    QTRY_VERIFY(reader.indicator().endsWith(QString::number(pages))
                && reader.indicator().contains(QString::number(page)));
    QTRY_VERIFY(reader.pageShown(page));
    QVERIFY(reader.log->lines.isEmpty()); // it opened: no open failure
    // A page far from those drawn before is drawn too, from the file it belongs to.
    reader.lastPage();
    QTRY_COMPARE(reader.currentPage(), pages - (spread ? 1 : 0));
    QTRY_VERIFY(reader.pageShown(pages));

    // No page is shown blank: every page drawn has its black mark.
    QTRY_VERIFY(reader.idle());
    QVERIFY(nextFrame(reader.window));
    const QImage shown = reader.window->grabWindow();
    for (PdfTexture *texture : reader.textures()) {
        if (!texture->isReady())
            continue;
        const QRect drawn = reader.sceneRect(texture).toRect().intersected(shown.rect());
        bool marked = false;
        for (int y = drawn.top(); y <= drawn.bottom() && !marked; y += 2) {
            for (int x = drawn.left(); x <= drawn.right() && !marked; x += 2)
                marked = qGray(shown.pixel(x, y)) < 64;
        }
        QVERIFY2(drawn.isEmpty() || marked,
                 qPrintable(u"page %1 is blank"_s.arg(texture->pageNumber())));
    }
    reader.close();
    stillUsable(reader);
}

void TestReaderFaults::documentWithoutPages()
{
    // A well-formed file without a single page has nothing to read: the user is told so with the
    // open-failure dialog over the home screen, as for any file that cannot be read.
    answerWith(m_files.filePath(u"zero-pages.pdf"_s));
    DialogProgramReader reader;
    reader.tapHome();
    QTRY_VERIFY(reader.openFailedShown());
    QTRY_COMPARE(reader.depth(), 1);
    QCOMPARE(reader.log->lines.size(), 1);
    QVERIFY2(reader.log->lines.first().contains(u"no pages"_s),
             qPrintable(reader.log->lines.first()));
    QVERIFY(reader.pressOpenFailedOk());
    stillUsable(reader);
}

void TestReaderFaults::pageThatCannotBeDrawn()
{
    // Page 2 of three cannot be loaded: it keeps its placeholder while its neighbours are drawn.
    answerWith(m_files.filePath(u"broken-page.pdf"_s));
    DialogProgramReader reader;
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_VERIFY(reader.pageShown(1));
    reader.goToPage(2);
    QTRY_COMPARE(reader.currentPage(), 2);
    reader.goToPage(3);
    QTRY_COMPARE(reader.currentPage(), 3);
    QTRY_VERIFY(reader.pageShown(3));
    reader.goToPage(2);
    QTRY_COMPARE(reader.currentPage(), 2);
    QTRY_VERIFY(reader.idle());
    const auto textures = reader.textures();
    const bool placeholder = std::any_of(textures.cbegin(), textures.cend(), [](PdfTexture *t) {
        return t->pageNumber() == 2 && !t->isReady();
    });
    QVERIFY(placeholder);
    QVERIFY(!reader.openFailedShown());
    reader.close();
    stillUsable(reader);
}

void TestReaderFaults::renderOutOfMemory()
{
    // A few kilobytes of image data that decode to gigabytes: the rendering library runs into its
    // memory limit, and the page ends drawn without the image or with its placeholder.
    const QString bomb =
            QDir(qEnvironmentVariable("SORIN_TEST_CORPUS")).filePath(u"pdfjs_bomb_giant.pdf"_s);
    QVERIFY2(QFileInfo::exists(bomb), qPrintable(bomb));
    answerWith(bomb);
    DialogProgramReader reader;
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_COMPARE(reader.document()->status(), PdfDocumentLoader::Ready);
    QTRY_VERIFY(reader.pageShown(1) || reader.idle());
    QVERIFY(!reader.openFailedShown());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    QVERIFY2(qint64(usage.ru_maxrss) * 1024 < kMemoryCapBytes,
             qPrintable(QString::number(usage.ru_maxrss)));
    reader.close();
    stillUsable(reader);
}

void TestReaderFaults::runawayRenderIsStopped()
{
    // Page 1 takes far longer to draw than anyone waits. Going to a page out of its reach stops
    // that render (the rasteriser falls idle long before it would have finished); closing the
    // reader in the middle of it does too.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"slow.pdf"_s);
    QVERIFY(pdftest::writeFile(path, bookWithSlowFirstPage(30)));
    answerWith(path);
    DialogProgramReader reader;
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_VERIFY(reader.document()->renderQueue()
                && PdfRenderQueueProbe(reader.document()->renderQueue()).rendersStarted() > 0);
    QVERIFY(!reader.pageShown(1));
    // The jump is made once the strip has measured its pages, as a reader's would be.
    QTRY_VERIFY(reader.layoutSettled());
    reader.goToPage(20);
    QTRY_COMPARE(reader.currentPage(), 20);
    QTRY_VERIFY(reader.pageShown(20));
    QTRY_VERIFY(reader.idle());
    QVERIFY(!reader.pageShown(1));

    reader.goToPage(1);
    QTRY_COMPARE(reader.currentPage(), 1);
    QTRY_VERIFY(!reader.idle());
    reader.close();
    QTRY_COMPARE(reader.depth(), 1);
    QTRY_VERIFY(PdfRasteriser::of(reader.engine.get())->threadPool()->activeThreadCount() == 0);
    stillUsable(reader);
}

void TestReaderFaults::jumpBeforeThePagesAreMeasured_data()
{
    QTest::addColumn<RunningPlatform::Kind>("platform");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("afterAnotherBook");
    QTest::newRow("touch layout") << RunningPlatform::Linux << 12 << false;
    QTest::newRow("desktop layout") << RunningPlatform::MacOS << 12 << false;
    // The page width the previous book left behind is the strip's step until a page is measured.
    QTest::newRow("touch layout, after a book of larger pages")
            << RunningPlatform::Linux << 12 << true;
    QTest::newRow("desktop layout, after a book of larger pages")
            << RunningPlatform::MacOS << 12 << true;
}

void TestReaderFaults::jumpBeforeThePagesAreMeasured()
{
    // A jump made the moment the page count is known, before the strip has measured a page (its
    // step is still the window's width), ends on the page asked for once the pages are measured.
    QFETCH(RunningPlatform::Kind, platform);
    QFETCH(int, page);
    QFETCH(bool, afterAnotherBook);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"small.pdf"_s);
    QVERIFY(pdftest::writeBook(path, QList<QSizeF>(20, QSizeF(200, 300))));
    DialogProgramReader reader(platform);
    if (afterAnotherBook) {
        const QString large = dir.filePath(u"large.pdf"_s);
        QVERIFY(pdftest::writeBook(large, QList<QSizeF>(5, QSizeF(595, 842))));
        answerWith(large);
        reader.tapHome();
        QTRY_VERIFY(reader.readerScreen());
        QTRY_COMPARE(PdfProvider::of(reader.engine.get())->totalPages(), 5);
        QTRY_VERIFY(reader.pageShown(1));
        QTRY_VERIFY(reader.settled());
        reader.close();
        QTRY_COMPARE(reader.depth(), 1);
        QTRY_VERIFY(reader.settled());
    }
    answerWith(path);
    // The jump is made from the very notification that publishes the page count.
    PdfProvider *provider = PdfProvider::of(reader.engine.get());
    double widthAtTheJump = 0;
    const auto jump = connect(provider, &PdfProvider::recordChanged, this, [&] {
        if (provider->totalPages() == 20 && widthAtTheJump == 0) {
            widthAtTheJump = provider->scaledPageWidth();
            reader.goToPage(page);
        }
    });
    reader.tapHome();
    QTRY_VERIFY(widthAtTheJump != 0);
    disconnect(jump);
    qInfo() << "page width known at the jump:" << widthAtTheJump;
    QTRY_VERIFY(provider->scaledPageWidth() > 0);
    QTRY_VERIFY(reader.settled());
    QTRY_COMPARE(reader.currentPage(), qint64(page));
    QTRY_VERIFY(reader.pageShown(page));
    // The page asked for is in view: centred on the touch layout, the right-hand page of the spread.
    const auto all = reader.textures();
    const auto it = std::find_if(all.cbegin(), all.cend(),
                                 [&](PdfTexture *t) { return t->pageNumber() == page; });
    QVERIFY(it != all.cend());
    const QRectF rect = (*it)->mapRectToScene(QRectF(0, 0, (*it)->width(), (*it)->height()));
    const double middle = reader.window->width() / 2.0;
    const bool inPlace = platform == RunningPlatform::MacOS
                                 ? rect.left() >= middle && rect.right() <= reader.window->width()
                                 : std::abs(rect.center().x() - middle) < 1;
    QVERIFY2(inPlace,
             qPrintable(u"page %1 at %2..%3"_s.arg(page).arg(rect.left()).arg(rect.right())));
}

void TestReaderFaults::manyQuickJumps_data()
{
    QTest::addColumn<RunningPlatform::Kind>("platform");
    QTest::newRow("touch layout") << RunningPlatform::Linux;
    QTest::newRow("desktop layout with wheel paging") << RunningPlatform::MacOS;
}

void TestReaderFaults::manyQuickJumps()
{
    QFETCH(RunningPlatform::Kind, platform);
    constexpr int kPages = 60;
    constexpr int kActions = 400;
    constexpr int kFinalPage = 37;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.pdf"_s);
    QVERIFY(pdftest::writeBook(path, QList<QSizeF>(kPages, QSizeF(200, 300))));
    answerWith(path);
    DialogProgramReader reader(platform);
    reader.tapHome();
    QTRY_VERIFY(reader.readerScreen());
    QTRY_COMPARE(PdfProvider::of(reader.engine.get())->totalPages(), kPages);
    QTRY_VERIFY(reader.pageShown(1));

    // Jumps, taps and wheel turns as fast as events come, without waiting for anything to settle.
    const QPoint centre(400, 300);
    for (int i = 0; i < kActions; ++i) {
        switch (i % 5) {
        case 0:
            reader.lastPage();
            break;
        case 1:
            reader.firstPage();
            break;
        case 2:
            reader.goToPage(1 + (i * 7919) % kPages);
            break;
        case 3:
            QTest::mouseClick(reader.window, Qt::LeftButton, {}, centre + QPoint(i % 200 - 100, 0));
            break;
        case 4: {
            const QPointF at(10 + i % 50, 300);
            QWheelEvent wheel(at, reader.window->mapToGlobal(at), QPoint(),
                              QPoint(0, i % 2 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(reader.window, &wheel);
            break;
        }
        }
        QCoreApplication::processEvents();
    }
    reader.goToPage(kFinalPage);
    QTRY_COMPARE(reader.currentPage(), qint64(kFinalPage));
    QTRY_VERIFY(reader.pageShown(kFinalPage));
    // Work for the pages passed on the way was dropped, not rendered one after the other: that
    // would start at least one render per action, and more with the pages ahead. (How many do
    // start depends on how fast the renders run beside the events: 208 of 400 were seen in the
    // sanitized build, where both are slow.)
    PdfRenderQueue *queue = reader.document()->renderQueue();
    QVERIFY2(PdfRenderQueueProbe(queue).rendersStarted() < kActions,
             qPrintable(QString::number(PdfRenderQueueProbe(queue).rendersStarted())));
    QTRY_VERIFY(reader.idle());
    QVERIFY(!reader.openFailedShown());
    reader.close();
    stillUsable(reader);
}

QTEST_MAIN(TestReaderFaults)
#include "tst_reader_faults.moc"
