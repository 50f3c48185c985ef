// Scanned pages: the area-averaging scaler, the JPEG decoder that scales band by band, and the
// engine drawing a page that is one picture straight from it (greyscale bitmaps for greyscale
// scans), while any other page still goes through the general drawing path.

#include "pdf_bitmap_scaling.h"
#include "pdf_engine.h"
#include "pdf_jpeg_scan.h"
#include "tst_pdf_fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

// The test picture: four quadrants of these greys (top-left, top-right, bottom-left,
// bottom-right), or of these colours.
constexpr int kGreys[4] = {0, 80, 160, 240};
constexpr QRgb kColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
constexpr QSize kPictureSize(200, 300);
constexpr QSizeF kPageSize(100, 150);
// JPEG at quality 95 stays this close to the quadrants' values away from their edges.
constexpr int kJpegTolerance = 4;

QImage quadrants(bool colour)
{
    QImage picture(kPictureSize, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int quadrant = (y >= picture.height() / 2 ? 2 : 0) + (x >= picture.width() / 2 ? 1 : 0);
            const int grey = kGreys[quadrant];
            picture.setPixel(x, y, colour ? kColours[quadrant] : qRgb(grey, grey, grey));
        }
    }
    return picture;
}

QByteArray jpeg(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 95);
    return bytes;
}

// The centre of quadrant `quadrant` of a bitmap of `size`.
QPoint quadrantCentre(int quadrant, QSize size)
{
    return QPoint((quadrant % 2 ? 3 : 1) * size.width() / 4, (quadrant / 2 ? 3 : 1) * size.height() / 4);
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
            && std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

// A one-page PDF of kPageSize whose content stream is `content`, with the picture `picture` (a
// JPEG, or raw samples deflated) as /Im0 and Helvetica as /F1.
QByteArray scanPdf(const QByteArray &content, const QByteArray &picture, bool colour, bool deflated = false)
{
    const QByteArray dictionary = "<< /Type /XObject /Subtype /Image /Width "
            + QByteArray::number(kPictureSize.width()) + " /Height "
            + QByteArray::number(kPictureSize.height()) + " /ColorSpace "
            + (colour ? "/DeviceRGB" : "/DeviceGray") + " /BitsPerComponent 8 /Filter "
            + (deflated ? "/FlateDecode" : "/DCTDecode") + " /Length "
            + QByteArray::number(picture.size()) + " >>";
    return pdftest::handWrittenPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(kPageSize.width())
                    + " " + QByteArray::number(kPageSize.height())
                    + "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> /Font << /F1 6 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                    + "\nendstream",
            dictionary + "\nstream\n" + picture + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

const QByteArray kWholePage = "q 100 0 0 150 0 0 cm /Im0 Do Q";

} // namespace

class TestPdfScannedPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void scaleDownByArea_data();
    void scaleDownByArea();
    void scalerRefuses();
    void jpegScan_data();
    void jpegScan();
    void jpegScanRefuses();
    void engineDrawsScans_data();
    void engineDrawsScans();
    void cancelledScan();

private:
    QString write(const QString &name, const QByteArray &pdf);
    QTemporaryDir m_dir;
};

void TestPdfScannedPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestPdfScannedPages::write(const QString &name, const QByteArray &pdf)
{
    const QString path = m_dir.filePath(name);
    return pdftest::writeFile(path, pdf) ? path : QString();
}

void TestPdfScannedPages::scaleDownByArea_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QByteArray>("expected"); // bitmap bytes, row by row

    // Each bitmap pixel covers a 2 x 2 block: its mean, rounded to the nearest.
    QTest::newRow("grey halved") << 1 << QSize(4, 2)
                                 << QByteArray::fromHex("006464c8 32143c50") << QSize(2, 1)
                                 << QByteArray::fromHex("2b6e");
    // Three pixels into two: 1 and a half each, the middle one shared.
    QTest::newRow("grey thirds") << 1 << QSize(3, 1) << QByteArray::fromHex("005ab4")
                                 << QSize(2, 1) << QByteArray::fromHex("1e96");
    QTest::newRow("same size") << 1 << QSize(2, 2) << QByteArray::fromHex("01020304")
                               << QSize(2, 2) << QByteArray::fromHex("01020304");
    QTest::newRow("rows only") << 1 << QSize(1, 4) << QByteArray::fromHex("0a141e28")
                               << QSize(1, 2) << QByteArray::fromHex("0f23");
    // Colour comes out opaque RGBA.
    QTest::newRow("rgb halved") << 3 << QSize(2, 1) << QByteArray::fromHex("ff00000000ff")
                                << QSize(1, 1) << QByteArray::fromHex("800080ff");
}

void TestPdfScannedPages::scaleDownByArea()
{
    QFETCH(int, channels);
    QFETCH(QSize, size);
    QFETCH(QByteArray, pixels);
    QFETCH(QSize, target);
    QFETCH(QByteArray, expected);

    const QImage bitmap = pdfScaleDownByArea(reinterpret_cast<const uchar *>(pixels.constData()),
                                             size, size.width() * channels, channels, target);
    QCOMPARE(bitmap.size(), target);
    QCOMPARE(bitmap.format(), channels == 1 ? QImage::Format_Grayscale8
                                            : QImage::Format_RGBA8888_Premultiplied);
    QByteArray bytes;
    for (int y = 0; y < bitmap.height(); ++y)
        bytes += QByteArray(reinterpret_cast<const char *>(bitmap.constScanLine(y)),
                            bitmap.width() * (channels == 1 ? 1 : 4));
    QCOMPARE(bytes.toHex(), expected.toHex());
}

void TestPdfScannedPages::scalerRefuses()
{
    const QByteArray pixels(16, '\x40');
    const auto *data = reinterpret_cast<const uchar *>(pixels.constData());
    QVERIFY(pdfScaleDownByArea(data, QSize(4, 4), 4, 1, QSize(5, 4)).isNull()); // enlarging
    QVERIFY(pdfScaleDownByArea(data, QSize(4, 4), 4, 1, QSize(0, 2)).isNull());
    QVERIFY(pdfScaleDownByArea(data, QSize(2, 2), 8, 4, QSize(1, 1)).isNull()); // four channels
    QVERIFY(pdfScaleDownByArea(data, QSize(4, 4), 4, 1, QSize(2, 2), [] { return true; }).isNull());
    // A picture whose rows cannot all be had (damaged data) gives no bitmap.
    const auto firstRowOnly = [data](int y) { return y == 0 ? data : nullptr; };
    QVERIFY(pdfScaleDownByArea(firstRowOnly, QSize(4, 4), 1, QSize(2, 2)).isNull());
    QVERIFY(!pdfScaleDownByArea(data, QSize(4, 4), 4, 1, QSize(2, 2)).isNull());
}

void TestPdfScannedPages::jpegScan_data()
{
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QSize>("target");

    QTest::newRow("grey, two thirds") << false << QSize(133, 200);
    // A bitmap a quarter of the picture's size or less is decoded at a reduced size first.
    QTest::newRow("grey, a quarter") << false << QSize(50, 75);
    QTest::newRow("colour, half") << true << QSize(100, 150);
    QTest::newRow("grey, full size") << false << kPictureSize;
}

void TestPdfScannedPages::jpegScan()
{
    QFETCH(bool, colour);
    QFETCH(QSize, target);

    const QByteArray data = jpeg(quadrants(colour));
    const QImage bitmap = pdfDecodeJpegScan(reinterpret_cast<const uchar *>(data.constData()),
                                            size_t(data.size()), colour ? 3 : 1, -1, target);
    QCOMPARE(bitmap.size(), target);
    QCOMPARE(bitmap.format(), colour ? QImage::Format_RGBA8888_Premultiplied
                                     : QImage::Format_Grayscale8);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QRgb expected = colour ? kColours[quadrant]
                                     : qRgb(kGreys[quadrant], kGreys[quadrant], kGreys[quadrant]);
        const QRgb found = bitmap.pixel(quadrantCentre(quadrant, target));
        QVERIFY2(near(found, expected, kJpegTolerance),
                 qPrintable(u"quadrant %1: %2 for %3"_s.arg(quadrant).arg(found, 8, 16).arg(expected, 8, 16)));
    }
}

void TestPdfScannedPages::jpegScanRefuses()
{
    const QByteArray grey = jpeg(quadrants(false));
    const auto *data = reinterpret_cast<const uchar *>(grey.constData());
    const size_t size = size_t(grey.size());
    QVERIFY(!pdfDecodeJpegScan(data, size, 1, -1, QSize(100, 150)).isNull());
    // The document says the picture has three components; the JPEG has one.
    QVERIFY(pdfDecodeJpegScan(data, size, 3, -1, QSize(100, 150)).isNull());
    // Larger than the picture: not for this path.
    QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, QSize(201, 300)).isNull());
    QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, QSize(100, 150), [] { return true; }).isNull());
    const QByteArray garbage(2048, '\x42');
    QVERIFY(pdfDecodeJpegScan(reinterpret_cast<const uchar *>(garbage.constData()),
                              size_t(garbage.size()), 1, -1, QSize(10, 10)).isNull());
}

void TestPdfScannedPages::engineDrawsScans_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QImage::Format>("format");

    const QImage grey = quadrants(false);
    const QImage colour = quadrants(true);
    QTest::newRow("greyscale scan: greyscale bitmap")
            << scanPdf(kWholePage, jpeg(grey), false) << false << QImage::Format_Grayscale8;
    QTest::newRow("colour scan: colour bitmap")
            << scanPdf(kWholePage, jpeg(colour), true) << true
            << QImage::Format_RGBA8888_Premultiplied;
    // OCR text lies invisibly on many scans: still one picture to show.
    QTest::newRow("scan with invisible text")
            << scanPdf(kWholePage + " BT 3 Tr /F1 12 Tf 10 10 Td (scanned words) Tj ET", jpeg(grey), false)
            << false << QImage::Format_Grayscale8;
    // A picture that is not a JPEG is decoded by the rendering library, then scaled the same way.
    const QByteArray samples(reinterpret_cast<const char *>(grey.constBits()), grey.sizeInBytes());
    QTest::newRow("deflated greyscale picture")
            << scanPdf(kWholePage, qCompress(samples).mid(4), false, true) << false
            << QImage::Format_Grayscale8;
    // Anything drawn besides the picture: the general path draws the whole page in colour.
    QTest::newRow("scan with a drawn line")
            << scanPdf(kWholePage + " 0 0 m 1 1 l S", jpeg(grey), false) << false
            << QImage::Format_RGBA8888_Premultiplied;
    QTest::newRow("scan with visible text")
            << scanPdf(kWholePage + " BT /F1 1 Tf 0 0 Td (.) Tj ET", jpeg(grey), false) << false
            << QImage::Format_RGBA8888_Premultiplied;
    QTest::newRow("two pictures")
            << scanPdf(kWholePage + " " + kWholePage, jpeg(grey), false) << false
            << QImage::Format_RGBA8888_Premultiplied;
    QTest::newRow("picture turned upside down")
            << scanPdf("q 100 0 0 -150 0 150 cm /Im0 Do Q", jpeg(grey), false) << false
            << QImage::Format_RGBA8888_Premultiplied;
}

void TestPdfScannedPages::engineDrawsScans()
{
    QFETCH(QByteArray, pdf);
    QFETCH(bool, colour);
    QFETCH(QImage::Format, format);

    const auto document = PdfEngineDocument::open(write(u"scan.pdf"_s, pdf), nullptr);
    QVERIFY(document);
    // The reader's bitmap for the page: page size x height / width, here 150 x 225 pixels.
    const QSize pixels(150, 225);
    QString error;
    const QImage bitmap = document->render(0, pixels, true, nullptr, &error);
    QVERIFY2(!bitmap.isNull(), qPrintable(error));
    QCOMPARE(bitmap.size(), pixels);
    QCOMPARE(bitmap.format(), format);
    const bool upsideDown = QByteArray(QTest::currentDataTag()).contains("upside down");
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const int shown = upsideDown ? (quadrant + 2) % 4 : quadrant;
        const QRgb expected = colour ? kColours[shown]
                                     : qRgb(kGreys[shown], kGreys[shown], kGreys[shown]);
        const QRgb found = bitmap.pixel(quadrantCentre(quadrant, pixels));
        QVERIFY2(near(found, expected, kJpegTolerance),
                 qPrintable(u"quadrant %1: %2 for %3"_s.arg(quadrant).arg(found, 8, 16).arg(expected, 8, 16)));
    }
}

void TestPdfScannedPages::cancelledScan()
{
    const auto document = PdfEngineDocument::open(
            write(u"cancelled.pdf"_s, scanPdf(kWholePage, jpeg(quadrants(false)), false)), nullptr);
    QVERIFY(document);
    PdfRenderCookie cookie;
    cookie.abort();
    QString error;
    QVERIFY(document->render(0, QSize(150, 225), true, &cookie, &error).isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestPdfScannedPages)
#include "tst_pdf_scanned_pages.moc"
