// SPDX-License-Identifier: AGPL-3.0-or-later
// Scanned pages: the area-averaging scaler, the JPEG decoder that scales band by band, and the
// engine drawing a page that is one picture straight from it (greyscale bitmaps for greyscale
// scans), while any other page still goes through the general drawing path. Both paths give a
// JPEG the same colours, and refuse, or stop on a cancel, the JPEGs that would hold a render
// thread or take gigabytes.

#include "bitmaps/pdf_bitmap_scaling.h"
#include "bitmaps/pdf_jpeg_scan.h"
#include "files/hostile_pdfs.h"
#include "files/jpeg_fixtures.h"
#include "files/pdf_fixtures.h"
#include "mupdf/pdf_engine.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <thread>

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
            const int quadrant =
                    (y >= picture.height() / 2 ? 2 : 0) + (x >= picture.width() / 2 ? 1 : 0);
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
    return QPoint((quadrant % 2 ? 3 : 1) * size.width() / 4,
                  (quadrant / 2 ? 3 : 1) * size.height() / 4);
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

// The picture object /Im0 of a test page.
struct Picture
{
    QByteArray data; // its stream
    QByteArray colourSpace = "/DeviceGray";
    QSize size = kPictureSize; // as its dictionary declares it
    QByteArray filter = "/DCTDecode";
    QByteArray entries = {}; // more entries of its dictionary
};

using hostilepdf::stream;

QByteArray imageObject(const Picture &picture)
{
    return stream("/Type /XObject /Subtype /Image /Width "
                          + QByteArray::number(picture.size.width()) + " /Height "
                          + QByteArray::number(picture.size.height()) + " /ColorSpace "
                          + picture.colourSpace + " /BitsPerComponent 8 /Filter " + picture.filter
                          + " " + picture.entries,
                  picture.data);
}

// A one-page PDF of kPageSize whose content stream is `content`, with `picture` as /Im0,
// Helvetica as /F1 and `more` as objects 7, 8, ...; `contents` replaces the page's /Contents.
QByteArray picturePdf(const QByteArray &content, const Picture &picture,
                      const QList<QByteArray> &more = {}, const QByteArray &contents = "4 0 R")
{
    return pdftest::handWrittenPdf(QList<QByteArray>{
                                           "<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
                                                   + QByteArray::number(kPageSize.width()) + " "
                                                   + QByteArray::number(kPageSize.height())
                                                   + "] /Contents " + contents
                                                   + " /Resources << /XObject << /Im0 5 0 R >> "
                                                     "/Font << /F1 6 0 R >> >> >>",
                                           stream({}, content),
                                           imageObject(picture),
                                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                   }
                                   + more);
}

// The same with a greyscale or colour picture of kPictureSize (a JPEG, or raw samples deflated).
QByteArray scanPdf(const QByteArray &content, const QByteArray &picture, bool colour,
                   bool deflated = false)
{
    return picturePdf(content, {picture, colour ? "/DeviceRGB" : "/DeviceGray", kPictureSize,
                                deflated ? "/FlateDecode" : "/DCTDecode"});
}

// Processor time `thread` has used; 0 once it has ended.
qint64 cpuMilliseconds(std::thread &thread)
{
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0
        || clock_gettime(clock, &used) != 0)
        return 0;
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1'000'000;
}

// A picture as large as a 1200 dpi scan, whose JPEG takes seconds to decode: 2000 repeats of a
// scan of a few dozen bytes. Made once, it takes a second.
const QSize kSlowPictureSize(8000, 8000);
const QByteArray &slowJpeg()
{
    static const QByteArray jpeg = jpegtest::manyScans(kSlowPictureSize, 2000);
    return jpeg;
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
    void jpegBudget_data();
    void jpegBudget();
    void decoderSeesCancel_data();
    void decoderSeesCancel();
    void manyPictureRowsToOneBitmapRow();
    void pathsAgreeOnColours_data();
    void pathsAgreeOnColours();
    void overBudgetPageFails_data();
    void overBudgetPageFails();
    void pictureLostToMemoryFailsThePage();
    void undecodableJpeg2000FailsThePage_data();
    void undecodableJpeg2000FailsThePage();
    void cancelledRenderEnds_data();
    void cancelledRenderEnds();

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
    QTest::newRow("grey halved") << 1 << QSize(4, 2) << QByteArray::fromHex("006464c8 32143c50")
                                 << QSize(2, 1) << QByteArray::fromHex("2b6e");
    // Three pixels into two: 1 and a half each, the middle one shared.
    QTest::newRow("grey thirds") << 1 << QSize(3, 1) << QByteArray::fromHex("005ab4") << QSize(2, 1)
                                 << QByteArray::fromHex("1e96");
    QTest::newRow("same size") << 1 << QSize(2, 2) << QByteArray::fromHex("01020304") << QSize(2, 2)
                               << QByteArray::fromHex("01020304");
    QTest::newRow("rows only") << 1 << QSize(1, 4) << QByteArray::fromHex("0a141e28") << QSize(1, 2)
                               << QByteArray::fromHex("0f23");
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
    QCOMPARE(bitmap.format(),
             channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888_Premultiplied);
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
    const QImage bitmap =
            pdfDecodeJpegScan(reinterpret_cast<const uchar *>(data.constData()),
                              size_t(data.size()), colour ? 3 : 1, -1, kPictureSize, target);
    QCOMPARE(bitmap.size(), target);
    QCOMPARE(bitmap.format(),
             colour ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_Grayscale8);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QRgb expected = colour ? kColours[quadrant]
                                     : qRgb(kGreys[quadrant], kGreys[quadrant], kGreys[quadrant]);
        const QRgb found = bitmap.pixel(quadrantCentre(quadrant, target));
        QVERIFY2(near(found, expected, kJpegTolerance),
                 qPrintable(u"quadrant %1: %2 for %3"_s.arg(quadrant)
                                    .arg(found, 8, 16)
                                    .arg(expected, 8, 16)));
    }
}

void TestPdfScannedPages::jpegScanRefuses()
{
    const QByteArray grey = jpeg(quadrants(false));
    const auto *data = reinterpret_cast<const uchar *>(grey.constData());
    const size_t size = size_t(grey.size());
    QVERIFY(!pdfDecodeJpegScan(data, size, 1, -1, kPictureSize, QSize(100, 150)).isNull());
    // The document says the picture has three components; the JPEG has one.
    QVERIFY(pdfDecodeJpegScan(data, size, 3, -1, kPictureSize, QSize(100, 150)).isNull());
    // Larger than the picture: not for this path.
    QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, kPictureSize, QSize(201, 300)).isNull());
    // The document declares a smaller picture than the JPEG's header claims.
    QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, QSize(200, 299), QSize(100, 150)).isNull());
    QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, kPictureSize, QSize(100, 150), [] {
                return true;
            }).isNull());
    const QByteArray garbage(2048, '\x42');
    QVERIFY(pdfDecodeJpegScan(reinterpret_cast<const uchar *>(garbage.constData()),
                              size_t(garbage.size()), 1, -1, QSize(10, 10), QSize(10, 10))
                    .isNull());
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
    QTest::newRow("colour scan: colour bitmap") << scanPdf(kWholePage, jpeg(colour), true) << true
                                                << QImage::Format_RGBA8888_Premultiplied;
    // OCR text lies invisibly on many scans: still one picture to show.
    QTest::newRow("scan with invisible text") << scanPdf(
            kWholePage + " BT 3 Tr /F1 12 Tf 10 10 Td (scanned words) Tj ET", jpeg(grey), false)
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
    QTest::newRow("two pictures") << scanPdf(kWholePage + " " + kWholePage, jpeg(grey), false)
                                  << false << QImage::Format_RGBA8888_Premultiplied;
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
        const QRgb expected =
                colour ? kColours[shown] : qRgb(kGreys[shown], kGreys[shown], kGreys[shown]);
        const QRgb found = bitmap.pixel(quadrantCentre(quadrant, pixels));
        QVERIFY2(near(found, expected, kJpegTolerance),
                 qPrintable(u"quadrant %1: %2 for %3"_s.arg(quadrant)
                                    .arg(found, 8, 16)
                                    .arg(expected, 8, 16)));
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

void TestPdfScannedPages::jpegBudget_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("declared");
    QTest::addColumn<bool>("refused");

    jpegtest::Options progressive;
    progressive.stored = JCS_GRAYSCALE;
    progressive.progressive = true;
    const QByteArray small = jpegtest::encode(quadrants(false).scaled(16, 16), progressive);
    jpegtest::Options baseline = progressive;
    baseline.progressive = false;
    const QByteArray smallBaseline = jpegtest::encode(quadrants(false).scaled(16, 16), baseline);

    QTest::newRow("scan") << jpeg(quadrants(false)) << kPictureSize << false;
    // A 200 x 300 picture whose JPEG claims 30000 x 30000 pixels: gigabytes to decode.
    QTest::newRow("header larger than the picture")
            << jpegtest::withFrameSize(small, {30000, 30000}) << QSize(200, 300) << true;
    QTest::newRow("header one row taller than the picture")
            << jpeg(quadrants(false)) << QSize(200, 299) << true;
    // 16000 x 16000 progressive: 512 MB of coefficients kept until the last scan.
    QTest::newRow("progressive coefficients beyond the budget")
            << jpegtest::withFrameSize(small, {16000, 16000}) << QSize(16000, 16000) << true;
    QTest::newRow("progressive 6000 x 6000")
            << jpegtest::withFrameSize(small, {6000, 6000}) << QSize(6000, 6000) << false;
    // Decoded a few rows at a time: no coefficient buffer.
    QTest::newRow("baseline 16000 x 16000")
            << jpegtest::withFrameSize(smallBaseline, {16000, 16000}) << QSize(16000, 16000)
            << false;
    QTest::newRow("100 scans") << jpegtest::repeatScan(small, 1, 94) << QSize(16, 16) << false;
    QTest::newRow("600 scans") << jpegtest::repeatScan(small, 1, 594) << QSize(16, 16) << true;
    // 160 scans of a million blocks: over a second of decoding that no cancel stops.
    QTest::newRow("160 scans of 8000 x 8000")
            << jpegtest::withFrameSize(jpegtest::repeatScan(small, 1, 154), kSlowPictureSize)
            << kSlowPictureSize << true;
}

void TestPdfScannedPages::jpegBudget()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, declared);
    QFETCH(bool, refused);

    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const size_t size = size_t(jpeg.size());
    QCOMPARE(pdfJpegOverBudget(data, size, declared) != nullptr, refused);
    if (refused)
        QVERIFY(pdfDecodeJpegScan(data, size, 1, -1, declared, QSize(100, 150)).isNull());
}

void TestPdfScannedPages::decoderSeesCancel_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("target");

    // The bitmaps are a few rows high: the scaler itself looks at the cancel once.
    jpegtest::Options options;
    options.stored = JCS_GRAYSCALE;
    options.progressive = true;
    const QSize square(256, 256);
    QTest::newRow("while it reads the scans of a progressive JPEG") << jpegtest::repeatScan(
            jpegtest::encode(quadrants(false).scaled(square), options), 1, 40)
                                                                    << square << QSize(32, 32);
    options.progressive = false;
    const QSize tall(64, 4096);
    QTest::newRow("while it reads the rows under one bitmap row")
            << jpegtest::encode(quadrants(false).scaled(tall), options) << tall << QSize(64, 1);
}

void TestPdfScannedPages::decoderSeesCancel()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, picture);
    QFETCH(QSize, target);

    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    QVERIFY(!pdfDecodeJpegScan(data, size_t(jpeg.size()), 1, -1, picture, target).isNull());
    // Cancelled once the decoder is under way: it looks again and stops.
    int asked = 0;
    const auto cancelledOnSecondLook = [&asked] { return ++asked >= 2; };
    QVERIFY(pdfDecodeJpegScan(data, size_t(jpeg.size()), 1, -1, picture, target,
                              cancelledOnSecondLook)
                    .isNull());
    QCOMPARE(asked, 2);
}

void TestPdfScannedPages::manyPictureRowsToOneBitmapRow()
{
    // Each bitmap pixel is the mean of a whole column half: the decoder keeps two picture rows,
    // not the 300 one bitmap row spans, and still gives every row to the sums.
    const QByteArray data = jpeg(quadrants(false));
    const QImage bitmap = pdfDecodeJpegScan(reinterpret_cast<const uchar *>(data.constData()),
                                            size_t(data.size()), 1, -1, kPictureSize, QSize(2, 1));
    QCOMPARE(bitmap.size(), QSize(2, 1));
    QVERIFY2(std::abs(qGray(bitmap.pixel(0, 0)) - (kGreys[0] + kGreys[2]) / 2) <= kJpegTolerance,
             qPrintable(QString::number(qGray(bitmap.pixel(0, 0)))));
    QVERIFY2(std::abs(qGray(bitmap.pixel(1, 0)) - (kGreys[1] + kGreys[3]) / 2) <= kJpegTolerance,
             qPrintable(QString::number(qGray(bitmap.pixel(1, 0)))));
}

void TestPdfScannedPages::pathsAgreeOnColours_data()
{
    QTest::addColumn<QByteArray>("pdf");

    const QImage colour = quadrants(true);
    const auto encoded = [&colour](J_COLOR_SPACE stored, bool jfif, bool adobe,
                                   bool numbered = false) {
        jpegtest::Options options;
        options.stored = stored;
        options.jfif = jfif;
        options.adobe = adobe;
        options.numberedComponents = numbered;
        return jpegtest::encode(stored == JCS_GRAYSCALE ? quadrants(false) : colour, options);
    };
    const auto page = [](const QByteArray &data, const QByteArray &colourSpace,
                         const QByteArray &entries = {}, const QList<QByteArray> &more = {}) {
        return picturePdf(kWholePage, {data, colourSpace, kPictureSize, "/DCTDecode", entries},
                          more);
    };
    const QByteArray ycc = encoded(JCS_YCbCr, true, false);
    const QByteArray yccAdobe = encoded(JCS_YCbCr, false, true);
    const QByteArray rgbAdobe = encoded(JCS_RGB, false, true);
    const QByteArray rgbBare = encoded(JCS_RGB, false, false);
    const QByteArray grey = encoded(JCS_GRAYSCALE, true, false);

    QTest::newRow("YCbCr, JFIF") << page(ycc, "/DeviceRGB");
    // The Adobe marker says how the JPEG is stored, whatever the PDF says.
    QTest::newRow("YCbCr, Adobe transform 1, /ColorTransform 0")
            << page(yccAdobe, "/DeviceRGB", "/DecodeParms << /ColorTransform 0 >>");
    QTest::newRow("RGB, Adobe transform 0, /ColorTransform 1")
            << page(rgbAdobe, "/DeviceRGB", "/DecodeParms << /ColorTransform 1 >>");
    QTest::newRow("RGB, Adobe transform 0") << page(rgbAdobe, "/DeviceRGB");
    // Without an Adobe marker or /ColorTransform, what the components are called may decide it,
    // depending on the rendering library's version; both paths agree on it.
    QTest::newRow("RGB without markers") << page(rgbBare, "/DeviceRGB");
    QTest::newRow("RGB without markers, components numbered")
            << page(encoded(JCS_RGB, false, false, true), "/DeviceRGB");
    QTest::newRow("RGB without markers, /ColorTransform 0")
            << page(rgbBare, "/DeviceRGB", "/DecodeParms << /ColorTransform 0 >>");
    QTest::newRow("greyscale") << page(grey, "/DeviceGray");
    QTest::newRow("CMYK, Adobe, inverted")
            << page(encoded(JCS_CMYK, false, true), "/DeviceCMYK", "/Decode [1 0 1 0 1 0 1 0]");
    QTest::newRow("greyscale, /Decode [1 0]") << page(grey, "/DeviceGray", "/Decode [1 0]");
    QTest::newRow("colour, soft mask")
            << page(ycc, "/DeviceRGB", "/SMask 7 0 R",
                    {imageObject({jpeg(quadrants(false)), "/DeviceGray"})});
}

void TestPdfScannedPages::pathsAgreeOnColours()
{
    QFETCH(QByteArray, pdf);

    const auto document = PdfEngineDocument::open(write(u"colours.pdf"_s, pdf), nullptr);
    QVERIFY(document);
    // Smaller than the picture: decoded and scaled as a scan. Larger: drawn by MuPDF.
    const QSize reading(100, 150);
    const QSize zoomed(400, 600);
    QString error;
    const QImage scan = document->render(0, reading, true, nullptr, &error);
    QVERIFY2(!scan.isNull(), qPrintable(error));
    const QImage drawn = document->render(0, zoomed, true, nullptr, &error);
    QVERIFY2(!drawn.isNull(), qPrintable(error));
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QRgb expected = drawn.pixel(quadrantCentre(quadrant, zoomed));
        const QRgb found = scan.pixel(quadrantCentre(quadrant, reading));
        QVERIFY2(near(found, expected, kJpegTolerance),
                 qPrintable(u"quadrant %1: %2 at reading size, %3 zoomed"_s.arg(quadrant)
                                    .arg(found, 8, 16)
                                    .arg(expected, 8, 16)));
    }
}

void TestPdfScannedPages::overBudgetPageFails_data()
{
    QTest::addColumn<QByteArray>("pdf");

    jpegtest::Options progressive;
    progressive.stored = JCS_GRAYSCALE;
    progressive.progressive = true;
    const QByteArray small = jpegtest::encode(quadrants(false).scaled(16, 16), progressive);
    // 976 bytes took 1.75 GB to draw at reading size.
    QTest::newRow("header larger than the picture")
            << scanPdf(kWholePage, jpegtest::withFrameSize(small, {30000, 30000}), false);
    QTest::newRow("progressive coefficients beyond the budget")
            << picturePdf(kWholePage, {jpegtest::withFrameSize(small, {16000, 16000}),
                                       "/DeviceGray", QSize(16000, 16000)});
    // Not a scan (a line is drawn too): MuPDF would decode it.
    QTest::newRow("600 scans, drawn by MuPDF")
            << picturePdf(kWholePage + " 0 0 m 1 1 l S",
                          {jpegtest::repeatScan(small, 1, 594), "/DeviceGray", QSize(16, 16)});
}

void TestPdfScannedPages::overBudgetPageFails()
{
    QFETCH(QByteArray, pdf);

    const auto document = PdfEngineDocument::open(write(u"over-budget.pdf"_s, pdf), nullptr);
    QVERIFY(document);
    QString error;
    QVERIFY(document->render(0, QSize(100, 150), true, nullptr, &error).isNull());
    QVERIFY2(error.contains(u"JPEG"_s), qPrintable(error));
}

// A JBIG2 mask whose page claims 1,000,000 x 17,000 pixels: its decoder gets no memory, and MuPDF
// would draw the mask as if its data had ended, painting the whole page black. The render fails
// instead, as out of memory; a picture cut short in a damaged file, with memory to spare, still
// draws (engineDrawsScans).
void TestPdfScannedPages::pictureLostToMemoryFailsThePage()
{
    const auto document =
            PdfEngineDocument::open(write(u"jbig2.pdf"_s, hostilepdf::hugeJbig2PagePdf()), nullptr);
    QVERIFY(document);
    QString error;
    QVERIFY(document->render(0, QSize(400, 500), true, nullptr, &error).isNull());
    QVERIFY(document->ranOutOfMemory());
    QVERIFY2(error.contains(u"memory"_s), qPrintable(error));
}

void TestPdfScannedPages::undecodableJpeg2000FailsThePage_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("over the whole page") << QByteArray("q 400 0 0 500 0 0 cm /Im0 Do Q");
    QTest::newRow("in a corner, with a line")
            << QByteArray("q 100 0 0 100 0 0 cm /Im0 Do Q 0 0 m 400 500 l S");
}

// A JPEG 2000 picture whose header cannot be read fails the page whatever the rendering library's
// version: a page drawn without its picture would pass for the page.
void TestPdfScannedPages::undecodableJpeg2000FailsThePage()
{
    QFETCH(QByteArray, content);

    const auto page = [&content](const QByteArray &codestream) {
        return hostilepdf::onePage(
                stream({}, content), "<< /XObject << /Im0 5 0 R >> >>",
                {stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace"
                        " /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode",
                        codestream)});
    };
    const QByteArray codestream = hostilepdf::jpeg2000Codestream(64, 64);
    const QByteArray headerOnly = codestream.left(codestream.indexOf(QByteArray("\xFF\x90", 2)));
    const auto broken =
            PdfEngineDocument::open(write(u"broken-jpx.pdf"_s, page(headerOnly)), nullptr);
    QVERIFY(broken);
    QString error;
    QVERIFY(broken->render(0, QSize(400, 500), true, nullptr, &error).isNull());
    QVERIFY(!error.isEmpty());
    // The same picture whole draws.
    const auto whole = PdfEngineDocument::open(write(u"jpx.pdf"_s, page(codestream)), nullptr);
    QVERIFY(whole);
    QVERIFY2(!whole->render(0, QSize(400, 500), true, nullptr, &error).isNull(), qPrintable(error));
}

void TestPdfScannedPages::cancelledRenderEnds_data()
{
    QTest::addColumn<QByteArray>("pdf");

    const Picture slow{slowJpeg(), "/DeviceGray", kSlowPictureSize};
    QTest::newRow("2000 scans, decoded as a scan") << picturePdf(kWholePage, slow);
    QTest::newRow("2000 scans, decoded by MuPDF")
            << picturePdf(kWholePage + " 0 0 m 1 1 l S", slow);
    // 100 million q Q in one content stream (nothing is allocated as it runs, so only the cookie
    // can stop it), on a page that has a picture: the page is looked at before it is drawn.
    QTest::newRow("100 million q Q on a page with a picture") << picturePdf(
            {}, {jpeg(quadrants(false))},
            {stream("/Filter /FlateDecode", hostilepdf::deflateRepeated("q Q ", 100'000'000))},
            "7 0 R");
}

void TestPdfScannedPages::cancelledRenderEnds()
{
    QFETCH(QByteArray, pdf);

    const auto document = PdfEngineDocument::open(write(u"slow.pdf"_s, pdf), nullptr);
    QVERIFY(document);
    PdfRenderCookie cookie;
    std::atomic<bool> finished = false;
    QImage image;
    std::thread renderer([&] {
        image = document->render(0, QSize(100, 150), true, &cookie);
        finished = true;
    });
    // A failed check returns from here: the render must end before what it uses goes away.
    const auto joinRenderer = qScopeGuard([&renderer] { renderer.join(); });
    // Cancelled once under way (or once it has refused the page).
    QTRY_VERIFY_WITH_TIMEOUT(finished || cpuMilliseconds(renderer) >= 200, 60000);
    cookie.abort();
    // Each took many seconds after its cancel; a second is what it may take now.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
    QVERIFY(image.isNull());
}

QTEST_GUILESS_MAIN(TestPdfScannedPages)
#include "tst_pdf_scanned_pages.moc"
