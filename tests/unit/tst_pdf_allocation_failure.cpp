// SPDX-License-Identifier: AGPL-3.0-or-later
// A render thread that cannot get memory: std::bad_alloc thrown while a page is drawn is a failed
// render, not the end of the program, and a render that ran out of memory is tried once more (on
// a fresh copy of the document) before its page is marked failed.
//
// This executable replaces the global operator new: while failures are armed, each allocation of
// kLargeBytes or more made on a thread other than the test's own throws std::bad_alloc, until the
// armed number has been thrown. The scan decoder's buffers for a wide picture are that large.

#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

constexpr size_t kLargeBytes = 16 * 1024;
std::atomic<int> g_failuresLeft{0};
std::atomic<int> g_thrown{0};
std::thread::id g_testThread;

// A page that is one wide picture: the scan decoder draws it, with row buffers of tens of kB.
constexpr QSize kPicture(4000, 100);

QByteArray widePicturePdf()
{
    QImage picture(kPicture, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    const QByteArray width = QByteArray::number(kPicture.width());
    const QByteArray height = QByteArray::number(kPicture.height());
    const QByteArray content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q";
    return pdftest::handWrittenPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height
                    + "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                    + "\nendstream",
            "<< /Type /XObject /Subtype /Image /Width " + width + " /Height " + height
                    + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
                    + QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream",
    });
}

} // namespace

void *operator new(std::size_t size)
{
    if (size >= kLargeBytes && g_failuresLeft.load() > 0
        && std::this_thread::get_id() != g_testThread && g_failuresLeft.fetch_sub(1) > 0) {
        ++g_thrown;
        throw std::bad_alloc();
    }
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

class TestPdfAllocationFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void renderThreadOutOfMemory_data();
    void renderThreadOutOfMemory();

private:
    QTemporaryDir m_dir;
};

void TestPdfAllocationFailure::initTestCase()
{
    g_testThread = std::this_thread::get_id();
    // The failures are made in this process: the documents are rendered here, not in children.
    new PdfRasteriser(QCoreApplication::instance(), PdfRasteriser::Isolation::ThisProcess);
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeFile(m_dir.filePath(u"wide.pdf"_s), widePicturePdf()));
}

void TestPdfAllocationFailure::cleanup()
{
    g_failuresLeft = 0;
    g_thrown = 0;
}

void TestPdfAllocationFailure::renderThreadOutOfMemory_data()
{
    QTest::addColumn<int>("failures"); // allocations that throw
    QTest::addColumn<bool>("rendered"); // in the end

    // Memory was short for a moment (another render held it): the second try draws the page.
    QTest::newRow("short for one try") << 1 << true;
    // Memory stays short: after the second try the page keeps its placeholder for good.
    QTest::newRow("short for good") << 1000 << false;
}

void TestPdfAllocationFailure::renderThreadOutOfMemory()
{
    QFETCH(int, failures);
    QFETCH(bool, rendered);

    PdfDocumentLoader loader;
    loader.setPath(m_dir.filePath(u"wide.pdf"_s));
    QTRY_VERIFY(loader.status() != PdfDocumentLoader::Loading);
    QCOMPARE(loader.status(), PdfDocumentLoader::Ready);
    PdfRenderQueue *queue = loader.renderQueue();
    QSignalSpy done(queue, &PdfRenderQueue::pageRendered);
    const PdfRenderRequest request{1, kPicture, true};
    QObject view;
    g_failuresLeft = failures;
    queue->request(request, &view);
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(g_thrown >= 1);
    QCOMPARE(PdfRenderQueueProbe(queue).rendersStarted(), 2);
    const QImage image = done.first().at(1).value<QImage>();
    QCOMPARE(!image.isNull(), rendered);
    QCOMPARE(queue->hasFailed(request), !rendered);
    if (rendered)
        QCOMPARE(image.size(), kPicture);
}

QTEST_MAIN(TestPdfAllocationFailure)
#include "tst_pdf_allocation_failure.moc"
