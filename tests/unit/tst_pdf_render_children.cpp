// SPDX-License-Identifier: AGPL-3.0-or-later
// The render children behind the render queue, with the real child program: a child that dies
// in the middle of a render is replaced and the page draws; a render that overruns its time has
// its child killed and its page fails while another page draws; a stopped render that goes on
// has its child killed and replaced while the other child's render runs on; quitting waits for
// no render; a let-go bitmap's memory serves a later page, and a held one is never drawn over; a
// page that needs far more memory than a child keeps between pages (a huge scan, zoomed in) draws;
// a book opened again after its file changed is drawn by children under the same time limit; a
// JPEG 2000 book draws page after page in one child; a JPEG 2000 page its child has not the memory
// for draws in a fresh child, and one no child has the memory for fails after that one more try.

#include "children/pdf_child_document.h"
#include "children/pdf_render_children.h"
#include "documents/pdf_document_password.h"
#include "files/hostile_pdfs.h"
#include "files/pdf_fixtures.h"
#include "mupdf/pdf_render_budget.h"
#include "pdf_document_loader.h"
#include "probes/pdf_child_document_probe.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_document_pool.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"
#include "render_child_sandbox.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

constexpr QSize kBitmap(400, 566);
/// Long enough for any render here, under the sanitizer too.
constexpr int kRenderWaitMs = 60000;

/// A content stream that fills a page's whole box `fills` times (slow in proportion), as a
/// FlateDecode object.
QByteArray fillsStream(int fills)
{
    // A zlib stream, as FlateDecode takes it: qCompress's output without its length prefix.
    const QByteArray content =
            qCompress(QByteArray("0.5 g 0 0 595 842 re f\n").repeated(fills), 1).mid(4);
    return "<< /Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode >>\nstream\n"
           + content + "\nendstream";
}

/// The image object of the colour JPEG 2000 scan `codestream` of `scan` pixels.
QByteArray jpeg2000Image(const QByteArray &codestream, QSize scan)
{
    return "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(scan.width())
           + " /Height " + QByteArray::number(scan.height())
           + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode /Length "
           + QByteArray::number(codestream.size()) + " >>\nstream\n" + codestream + "\nendstream";
}

/// A three-page document: page 1 fills its whole box `fills` times (slow in proportion), pages 2
/// and 3 are plain.
QByteArray slowFirstPagePdf(int fills)
{
    return pdftest::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>", fillsStream(fills)});
}

/// A one-page document, 600 x 800 pt, filled by a greyscale scan of `scan` pixels, black on its
/// left half and white on its right: decoded, many times what a render child keeps between pages.
QByteArray hugeScanPdf(QSize scan)
{
    const QByteArray row = QByteArray(scan.width() / 2, '\0')
                           + QByteArray(scan.width() - scan.width() / 2, '\xff');
    const QByteArray pixels = qCompress(row.repeated(scan.height()), 9).mid(4);
    const QByteArray content = "q 600 0 0 800 0 0 cm /Scan Do Q";
    return pdftest::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the page's object on two lines
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R"
             " /Resources << /XObject << /Scan 5 0 R >> >> >>",
             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                     + "\nendstream",
             "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(scan.width())
                     + " /Height " + QByteArray::number(scan.height())
                     + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "
                     + QByteArray::number(pixels.size()) + " >>\nstream\n" + pixels
                     + "\nendstream"});
}

/// `jp2` (a JP2 file of one tile) said to be `factor` times as wide and high, in its header and
/// its codestream's: its decoder then asks for that much memory for its samples.
QByteArray enlargedJpeg2000(QByteArray jp2, int factor)
{
    const auto put32 = [&jp2](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            jp2[at + i] = char(value >> (24 - 8 * i));
    };
    const auto get32 = [&jp2](qsizetype at) {
        return quint32(uchar(jp2[at])) << 24 | quint32(uchar(jp2[at + 1])) << 16
               | quint32(uchar(jp2[at + 2])) << 8 | quint32(uchar(jp2[at + 3]));
    };
    const qsizetype header = jp2.indexOf("ihdr") + 4; // height, width
    const qsizetype siz = jp2.indexOf("\xff\x4f\xff\x51") + 8; // image, offset, tile sizes
    for (const qsizetype at : {header, header + 4, siz, siz + 4, siz + 16, siz + 20})
        put32(at, get32(at) * quint32(factor));
    return jp2;
}

/// A document of `pages` pages, 595 x 842 pt, each filled by its own copy of the JPEG 2000 scan
/// `codestream` of `scan` pixels: every page's picture is decoded anew.
QByteArray jpeg2000ScansPdf(const QByteArray &codestream, QSize scan, int pages)
{
    const QByteArray content = "q 595 0 0 842 0 0 cm /Scan Do Q";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count "
                                      + QByteArray::number(pages) + " >>"};
    for (int i = 0; i < pages; ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents "
                       + QByteArray::number(3 + 2 * pages) + " 0 R /Resources << /XObject << /Scan "
                       + QByteArray::number(4 + 2 * i) + " 0 R >> >> >>");
        objects.append(jpeg2000Image(codestream, scan));
    }
    objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                   + "\nendstream");
    return pdftest::handWrittenPdf(objects);
}

/// A three-page document, 595 x 842 pt: page 1 fills its box until stopped (3,000,000 times),
/// page 2 is the JPEG 2000 scan `codestream` of `scan` pixels, page 3 is plain.
QByteArray endlessScanPlainPdf(const QByteArray &codestream, QSize scan)
{
    const QByteArray content = "q 595 0 0 842 0 0 cm /Scan Do Q";
    return pdftest::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the page's object on two lines
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 7 0 R"
             " /Resources << /XObject << /Scan 8 0 R >> >> >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>", fillsStream(3000000),
             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                     + "\nendstream",
             jpeg2000Image(codestream, scan)});
}

PdfRenderRequest page(int pageNumber)
{
    return {pageNumber, kBitmap, true};
}

bool isRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

/// The data memory `pid` holds now (VmData, what its data limit counts), or 0.
qint64 dataBytes(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

/// Lowers the data limit (RLIMIT_DATA) of the child `pid` to `bytes`, as a child that has less
/// memory left than a page needs.
bool limitData(pid_t pid, qint64 bytes)
{
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::prlimit(pid, RLIMIT_DATA, &limit, nullptr) == 0;
}

/// The file this process maps at `address` (its inode, from /proc/self/maps), or 0.
quint64 mappedFile(const void *address)
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const auto at = quintptr(address);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // start-end perms offset device inode [path]
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (fields.size() < 5 || range.size() != 2)
            continue;
        if (at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16))
            return fields[4].toULongLong();
    }
    return 0;
}

} // namespace

class TestPdfRenderChildren : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!PdfRenderChildren::programPath().isEmpty());
        QVERIFY(m_dir.isValid());
        // About a second a render here; far longer than any time limit under test.
        QVERIFY(pdftest::writeFile(m_dir.filePath(u"slow.pdf"_s), slowFirstPagePdf(3000)));
        QVERIFY(pdftest::writeFile(m_dir.filePath(u"endless.pdf"_s), slowFirstPagePdf(3000000)));
        // Page 1's tiles are drawn in a loop that does not look at the stop flag.
        QVERIFY(pdftest::writeFile(
                m_dir.filePath(u"tiles.pdf"_s),
                hostilepdf::withBlankPagesAfter(hostilepdf::tinyTilePatternPdf(), 1)));
    }

    void init() { m_rasteriser = std::make_unique<PdfRasteriser>(); }
    void cleanup()
    {
        m_queue.reset();
        m_rasteriser.reset();
    }

    void childKilledMidRenderIsReplacedAndThePageDraws()
    {
        PdfRenderQueue *queue = open(u"slow.pdf"_s);
        QVERIFY(queue);
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        queue->request(page(1), &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
        const std::set<pid_t> killed = m_rasteriser->renderChildren()->processIds();
        QVERIFY(!killed.empty());
        for (pid_t pid : killed)
            ::kill(pid, SIGKILL);

        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, kRenderWaitMs);
        const QImage image = rendered.first().at(1).value<QImage>();
        QCOMPARE(image.size(), kBitmap);
        // Drawn by a new child: the render started again there.
        QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 2);
        for (pid_t pid : m_rasteriser->renderChildren()->processIds())
            QVERIFY(!killed.contains(pid));
        QVERIFY(!queue->hasFailed(page(1)));
    }

    void overrunningRenderIsKilledWhileAnotherPageDraws()
    {
        m_rasteriser->renderChildren()->setTimeLimitMs(500);
        PdfRenderQueue *queue = open(u"endless.pdf"_s);
        QVERIFY(queue);
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        // Page 2 in view renders first, alone; then its neighbours, one in each child.
        queue->setFocusPage(2);
        for (int number : {2, 1, 3})
            queue->request(page(number), &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 3, kRenderWaitMs);
        QList<int> order;
        for (const QList<QVariant> &result : std::as_const(rendered))
            order.append(result.at(0).value<PdfRenderRequest>().pageNumber);
        // Page 3 drew in the other child while page 1's render ran; page 1, tried once more in a
        // new child, overran again and failed for good.
        QCOMPARE(order, (QList<int>{2, 3, 1}));
        QCOMPARE(rendered.at(0).at(1).value<QImage>().size(), kBitmap);
        QCOMPARE(rendered.at(1).at(1).value<QImage>().size(), kBitmap);
        QVERIFY(rendered.at(2).at(1).value<QImage>().isNull());
        QVERIFY(queue->hasFailed(page(1)));
        QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 4);
    }

    // The changed file is opened again as a first opening is: in render children, whose time
    // limit kills the overrunning render of the hostile book now at the path, while its other
    // page draws.
    void reopenedBookIsKilledOnOverrunAsAFirstOne()
    {
        QQmlEngine engine;
        registerPdfRasteriser(engine);
        PdfRasteriser::of(&engine)->renderChildren()->setTimeLimitMs(500);
        QQmlComponent component(&engine);
        component.setData("import Sorin\nPdfDocumentLoader {}", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto *loader = qobject_cast<PdfDocumentLoader *>(made.get());
        QVERIFY2(loader, qPrintable(component.errorString()));
        const QString path = m_dir.filePath(u"changing.pdf"_s);
        QVERIFY(pdftest::writeFile(path, pdftest::colouredBook({{595, 842}, {595, 842}})));
        loader->setPath(path);
        QTRY_COMPARE_WITH_TIMEOUT(loader->status(), PdfDocumentLoader::Ready, kRenderWaitMs);
        PdfRenderQueue *first = loader->renderQueue();

        QFile::remove(m_dir.filePath(u"next.pdf"_s));
        QVERIFY(QFile::copy(m_dir.filePath(u"endless.pdf"_s), m_dir.filePath(u"next.pdf"_s)));
        QCOMPARE(::rename(qPrintable(m_dir.filePath(u"next.pdf"_s)), qPrintable(path)), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loader->renderQueue() != first, kRenderWaitMs);
        QCOMPARE(loader->status(), PdfDocumentLoader::Ready);
        QCOMPARE(loader->pageCount(), 3);

        PdfRenderQueue *queue = loader->renderQueue();
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        queue->setFocusPage(2);
        for (int number : {2, 1})
            queue->request(page(number), &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, kRenderWaitMs);
        QCOMPARE(rendered.at(0).at(0).value<PdfRenderRequest>().pageNumber, 2);
        QCOMPARE(rendered.at(0).at(1).value<QImage>().size(), kBitmap);
        QVERIFY(rendered.at(1).at(1).value<QImage>().isNull());
        QVERIFY(queue->hasFailed(page(1)));
    }

    // With no time limit, only the stop can end the tiles' render: its child is killed once the
    // stop has gone unheeded for the grace time, and a new child opens the document for the next
    // page. The other child's render of the tiles, at another size, runs on meanwhile.
    void stoppedRenderThatRunsOnHasItsChildReplaced()
    {
        m_rasteriser->renderChildren()->setTimeLimitMs(INT_MAX);
        PdfRenderQueue *queue = open(u"tiles.pdf"_s);
        QVERIFY(queue);
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        const PdfRenderRequest stopped = page(1);
        const PdfRenderRequest running{1, kBitmap / 2, true};
        queue->request(stopped, &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
        const std::set<pid_t> started = m_rasteriser->renderChildren()->processIds();
        QCOMPARE(started.size(), size_t(1));
        const pid_t stoppedChild = *started.begin();
        queue->request(running, &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 2);
        std::set<pid_t> both = m_rasteriser->renderChildren()->processIds();
        QCOMPARE(both.size(), size_t(2));
        both.erase(stoppedChild);
        const pid_t runningChild = *both.begin();

        queue->release(stopped, &view);
        QTRY_VERIFY_WITH_TIMEOUT(
                !isRunning(stoppedChild)
                        && !m_rasteriser->renderChildren()->processIds().contains(stoppedChild),
                kRenderWaitMs);
        QVERIFY(isRunning(runningChild));
        // The running render holds the other copy: the next page can only go to a new child.
        queue->request(page(2), &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, kRenderWaitMs);
        QCOMPARE(rendered.first().at(0).value<PdfRenderRequest>(), page(2));
        QCOMPARE(rendered.first().at(1).value<QImage>().size(), kBitmap);
        const std::set<pid_t> now = m_rasteriser->renderChildren()->processIds();
        QCOMPARE(now.size(), size_t(2));
        QVERIFY(now.contains(runningChild));
        QVERIFY(!now.contains(stoppedChild));
        QVERIFY(isRunning(runningChild));
        QVERIFY(!queue->hasFailed(running));
        QVERIFY(!queue->hasFailed(stopped));
    }

    // With no time limit to end it, a render of the endless page holds its thread until the
    // rasteriser goes: it goes at once, its children with it.
    void quittingWaitsForNoRender()
    {
        m_rasteriser->renderChildren()->setTimeLimitMs(INT_MAX);
        PdfRenderQueue *queue = open(u"endless.pdf"_s);
        QVERIFY(queue);
        QObject view;
        queue->request(page(1), &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
        const std::set<pid_t> children = m_rasteriser->renderChildren()->processIds();
        QVERIFY(!children.empty());
        m_queue.reset();
        m_rasteriser.reset();
        for (pid_t pid : children)
            QVERIFY(!isRunning(pid));
    }

    // A bitmap the reader lets go is given back to its child, which draws a later page of its
    // size in the same memory; one the reader still holds is never drawn over.
    void letGoBitmapsAreUsedAgainAndHeldOnesNeverDrawnOver()
    {
        QString error;
        const auto copy = openInChild(u"slow.pdf"_s, &error);
        QVERIFY2(copy, qPrintable(error));
        const auto render = [&](int pageIndex) {
            return copy->renderPage(pageIndex, kBitmap, true, QRect(), QImage::Format_RGB32,
                                    nullptr);
        };

        QImage grey = render(0); // page 1 is filled grey, pages 2 and 3 are white
        const QImage greyPixels = grey.copy();
        const quint64 greyFile = mappedFile(grey.constBits());
        QVERIFY(greyFile != 0);
        const QImage white = render(1);
        const QImage whitePixels = white.copy();
        QVERIFY(mappedFile(white.constBits()) != greyFile);
        QCOMPARE(grey, greyPixels);
        QVERIFY(grey != white);

        grey = QImage();
        const QImage third = render(2);
        QCOMPARE(mappedFile(third.constBits()), greyFile);
        QCOMPARE(third, whitePixels);
        QCOMPARE(white, whitePixels);
    }

    // Every copy of a locked book is opened with its password, in a child of its own: the second
    // render thread's, and one started to replace a child that was killed. Each draws page 1.
    void everyCopyOfALockedBookHasItsPassword()
    {
        const QString path = qEnvironmentVariable("SORIN_TEST_DATA") + u"/password/rc4-128.pdf"_s;
        const auto password = std::make_shared<const PdfDocumentPassword>(u"rc4-secret"_s);
        PdfDocumentPool pool(path, 2, m_rasteriser->renderChildren(), password);
        const auto drawsPageOne = [](PdfDocumentCopy &copy) {
            const QImage page = copy.renderPage(0, QSize(300, 400), true, QRect(),
                                                QImage::Format_RGB32, nullptr);
            return !page.isNull() && qRed(page.pixel(100, 100)) < 64
                   && page.pixel(250, 350) == 0xFFFFFFFF;
        };
        QString error;
        bool locked = true;
        auto first = pool.openCopy(&error, &locked);
        QVERIFY2(first, qPrintable(error));
        QVERIFY(!locked);
        auto second = pool.openCopy(&error, &locked);
        QVERIFY2(second, qPrintable(error));
        QVERIFY(drawsPageOne(*first) && drawsPageOne(*second));

        ::kill(PdfChildDocumentProbe(static_cast<PdfChildDocument &>(*first)).processId(), SIGKILL);
        QVERIFY(!drawsPageOne(*first));
        QVERIFY(first->isLost());
        first = pool.openCopy(&error, &locked);
        QVERIFY2(first, qPrintable(error));
        QVERIFY(drawsPageOne(*first));

        // Without it, no copy opens, and it says the book is locked.
        PdfDocumentPool withoutPassword(path, 1, m_rasteriser->renderChildren());
        QVERIFY(!withoutPassword.openCopy(&error, &locked));
        QVERIFY(locked);
    }

    void hugeScanZoomedInDrawsBeyondWhatAChildKeeps()
    {
        // 48 MB decoded, against a store of a few megabytes in each child; the part in view at 4x
        // is a 19 MB bitmap, more than a child keeps of bitmaps.
        QVERIFY(pdftest::writeFile(m_dir.filePath(u"huge.pdf"_s), hugeScanPdf(QSize(6000, 8000))));
        QVERIFY(PdfRenderBudget::kStoreBytes / PdfRenderBudget::kCopies < 48 << 20);
        QString error;
        const auto copy = openInChild(u"huge.pdf"_s, &error);
        QVERIFY2(copy, qPrintable(error));

        // The whole page at 4x is 2400 x 3200 pixels; the part across its middle, 2400 x 2000.
        const QRect part(0, 600, 2400, 2000);
        for (int round = 0; round < 2; ++round) {
            const QImage image = copy->renderPage(0, QSize(2400, 3200), true, part,
                                                  QImage::Format_RGB32, nullptr);
            QCOMPARE(image.size(), part.size());
            for (const int y : {0, 1000, 1999}) {
                QCOMPARE(qGray(image.pixel(10, y)), 0);
                QCOMPARE(qGray(image.pixel(1190, y)), 0);
                QCOMPARE(qGray(image.pixel(1210, y)), 255);
                QCOMPARE(qGray(image.pixel(2390, y)), 255);
            }
        }
    }

    void jpeg2000ScansDrawPageAfterPageInOneChild()
    {
        // 2480 x 3508 colour JPEG 2000 scans, as a book scanned at 300 dpi holds: their decoder
        // takes over a hundred megabytes for a page and allocates outside the rendering library's
        // own count. Each page is decoded in the same child, so whatever the decoder left mapped
        // after one page counts against the child's data limit for the next.
        constexpr int kPages = 4;
        QString error;
        const auto copy = openJpeg2000Book(1, kPages, &error);
        QVERIFY2(copy, qPrintable(error));
        const QSize size(639, 904);
        for (int index = 0; index < kPages; ++index) {
            const QImage image =
                    copy->renderPage(index, size, true, {}, QImage::Format_RGB32, nullptr);
            QVERIFY2(!image.isNull(), qPrintable(u"page %1"_s.arg(index + 1)));
            QCOMPARE(image.size(), size);
            // The scan: white at the top, navy at the bottom.
            QVERIFY(qGray(image.pixel(size.width() / 2, 2)) > 240);
            QVERIFY(qBlue(image.pixel(size.width() / 2, size.height() - 3)) > 100);
            QVERIFY(qRed(image.pixel(size.width() / 2, size.height() - 3)) < 20);
        }
        QVERIFY(!copy->isLost());
    }

    void jpeg2000PictureBeyondAChildsMemoryFailsForWantOfIt()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitized build runs its children without a data limit");
#endif
        // The scan said to be three times as wide and high: its decoder asks for about 900 MB for
        // its samples, past a child's data limit. The page fails for want of memory, which the
        // reader tries again in a fresh child, not as a plain failure, which stays.
        QString error;
        const auto copy = openJpeg2000Book(3, 1, &error);
        QVERIFY2(copy, qPrintable(error));
        const QImage image =
                copy->renderPage(0, QSize(639, 904), true, {}, QImage::Format_RGB32, nullptr);
        QVERIFY(image.isNull());
        QVERIFY(copy->ranOutOfMemory());
        QVERIFY(!copy->isLost());
    }

    // Both children near their data limit (lowered to what each holds and a little more, far less
    // than a JPEG 2000 scan decodes to), as after many pages: the scan's page fails for want of
    // memory in one, not as a broken page, and is tried once more, not in the other child, which
    // would fail it the same way, but in a fresh one under the usual limit, where it draws.
    void pageOutOfMemoryInItsChildDrawsInAFreshOne()
    {
        if (RenderChildSandbox::kSanitized)
            QSKIP("The sanitized build's children have no data limit");
        QFile scan(qEnvironmentVariable("SORIN_TEST_DATA") + u"/engine/jpeg2000-scan.jp2"_s);
        QVERIFY(scan.open(QIODevice::ReadOnly));
        QVERIFY(pdftest::writeFile(m_dir.filePath(u"endless-scan-plain.pdf"_s),
                                   endlessScanPlainPdf(scan.readAll(), QSize(2480, 3508))));
        m_rasteriser->renderChildren()->setTimeLimitMs(INT_MAX);
        PdfRenderQueue *queue = open(u"endless-scan-plain.pdf"_s);
        QVERIFY(queue);
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        // The endless page holds the first child; the plain page opens the book in a second one.
        queue->request(page(1), &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 1);
        queue->request(page(3), &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, kRenderWaitMs);
        QCOMPARE(rendered.first().at(1).value<QImage>().size(), kBitmap);
        const std::set<pid_t> starved = m_rasteriser->renderChildren()->processIds();
        QCOMPARE(starved.size(), size_t(2));
        for (pid_t pid : starved) {
            const qint64 held = dataBytes(pid);
            QVERIFY(held > 0);
            QVERIFY(limitData(pid, held + (16 << 20)));
        }

        // The scan's page goes to the second child; tried again, it runs alone, once the endless
        // page is stopped.
        const PdfRenderRequest request{2, QSize(639, 904), true};
        queue->request(request, &view);
        QTRY_COMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 3);
        queue->release(page(1), &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, kRenderWaitMs);
        QCOMPARE(rendered.last().at(0).value<PdfRenderRequest>(), request);
        const QImage image = rendered.last().at(1).value<QImage>();
        QCOMPARE(image.size(), request.pixelSize);
        // The scan: white at the top, navy at the bottom.
        QVERIFY(qGray(image.pixel(319, 2)) > 240);
        QVERIFY(qBlue(image.pixel(319, 900)) > 100);
        QVERIFY(!queue->hasFailed(request));
        QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 4);
        std::set<pid_t> now = m_rasteriser->renderChildren()->processIds();
        for (pid_t pid : starved)
            now.erase(pid);
        QVERIFY(!now.empty()); // drawn in a child started for it
    }

    // The JPEG 2000 scan said to be three times as wide and high decodes to more than a child may
    // hold, in any child: its page fails for want of memory, is tried once more in a fresh child,
    // fails there too and stays failed, asked for again or not.
    void pageNoChildHasTheMemoryForFailsAfterOneMoreTry()
    {
        if (RenderChildSandbox::kSanitized)
            QSKIP("The sanitized build's children have no data limit");
        // The decoder holds four bytes a sample while it decodes.
        QVERIFY(qint64(2480 * 3) * (3508 * 3) * 3 * 4 > RenderChildSandbox::kDataLimitBytes);
        const QString name = writeJpeg2000Book(3, 1);
        QVERIFY(!name.isEmpty());
        PdfRenderQueue *queue = open(name);
        QVERIFY(queue);
        QSignalSpy rendered(queue, &PdfRenderQueue::pageRendered);
        QObject view;
        const PdfRenderRequest request{1, QSize(639, 904), true};
        queue->request(request, &view);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, kRenderWaitMs);
        QVERIFY(rendered.first().at(1).value<QImage>().isNull());
        QVERIFY(queue->hasFailed(request));
        QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 2);

        PdfRenderQueueProbe(queue).setSuspended(true);
        queue->request(request, &view);
        QVERIFY(PdfRenderQueueProbe(queue).queuedRenders().isEmpty());
    }

private:
    /// A book of `pages` copies of the JPEG 2000 scan, enlarged `factor` times, in a render child;
    /// null, with `error` saying why, when it does not open.
    std::unique_ptr<PdfChildDocument> openJpeg2000Book(int factor, int pages, QString *error) const
    {
        const QString name = writeJpeg2000Book(factor, pages);
        if (name.isEmpty()) {
            *error = u"The JPEG 2000 book cannot be written"_s;
            return nullptr;
        }
        return openInChild(name, error);
    }

    /// Writes a book of `pages` copies of the JPEG 2000 scan, enlarged `factor` times, in the
    /// test's folder; gives its name, or nothing when it cannot be written.
    QString writeJpeg2000Book(int factor, int pages) const
    {
        QFile scan(qEnvironmentVariable("SORIN_TEST_DATA") + u"/engine/jpeg2000-scan.jp2"_s);
        QString name = u"jpeg2000-%1x.pdf"_s.arg(factor);
        if (!scan.open(QIODevice::ReadOnly)
            || !pdftest::writeFile(m_dir.filePath(name),
                                   jpeg2000ScansPdf(enlargedJpeg2000(scan.readAll(), factor),
                                                    QSize(2480, 3508) * factor, pages)))
            return QString();
        return name;
    }

    /// A copy of the book `name` (in the test's folder) in a render child, opened from the file as
    /// the pool of copies opens one; null, with `error` saying why, when it does not open.
    std::unique_ptr<PdfChildDocument> openInChild(const QString &name, QString *error) const
    {
        const int file =
                ::open(QFile::encodeName(m_dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            *error = u"%1 cannot be read"_s.arg(name);
            return nullptr;
        }
        auto copy = PdfChildDocument::open(m_rasteriser->renderChildren(), file, error);
        ::close(file);
        return copy;
    }

    PdfRenderQueue *open(const QString &name)
    {
        m_queue = std::make_unique<PdfRenderQueue>(m_dir.filePath(name), m_rasteriser.get());
        QSignalSpy opened(m_queue.get(), &PdfRenderQueue::stateChanged);
        if (!opened.wait(kRenderWaitMs) || m_queue->state() != PdfRenderQueue::State::Open)
            return nullptr;
        return m_queue.get();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PdfRasteriser> m_rasteriser;
    std::unique_ptr<PdfRenderQueue> m_queue;
};

QTEST_MAIN(TestPdfRenderChildren)
#include "tst_pdf_render_children.moc"
