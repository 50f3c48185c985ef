// SPDX-License-Identifier: AGPL-3.0-or-later
#include "fuzz_targets.h"

#include "bitmaps/pdf_jpeg_scan.h"
#include "children/pdf_child_line.h"
#include "children/pdf_child_reply.h"
#include "documents/file_name_bytes.h"
#include "messages/render_child_message.h"
#include "mupdf/pdf_engine.h"
#include "platform/dialog_program_file_dialog.h"
#include "queue/pdf_render_request.h"
#include "widgets/navigation/navigation_rules.h"

#include <QByteArray>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace sorin::fuzz {

namespace {

/// Stops the run with the broken promise: libFuzzer keeps the input that did it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

/// Separates a dialog program's standard output from its standard error in the input.
constexpr uint8_t kStreamSeparator = 0xFF;

/// The largest side of the bitmaps the document target renders: small, so that a run tries many
/// inputs, yet large enough for every drawing path to do real work.
constexpr double kRenderSide = 160;

/// Pages of a document the target loads and renders.
constexpr int kPagesTried = 2;

bool isAsciiDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

/// The go-to-page rule written out another way: digits only, leading zeros allowed, a value from
/// 1 to total, compared as digit strings so that no number can overflow.
std::optional<qint64> expectedPageNumber(const QString &text, qint64 total)
{
    if (text.isEmpty() || !isAsciiDigits(text))
        return std::nullopt;
    qsizetype first = 0;
    while (first < text.size() && text[first] == u'0')
        ++first;
    const QString digits = text.mid(first);
    if (digits.isEmpty() || total < 1)
        return std::nullopt;
    const QString limit = QString::number(total);
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    return digits.toLongLong();
}

} // namespace

void dialogOutput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return;
    // Cancel (1) and success (0) are where the decisions are; any other status is a failure.
    const int exitCode = data[0] % 4 == 0 ? 0 : data[0] % 4 == 1 ? 1 : int(int8_t(data[0]));
    const auto *begin = reinterpret_cast<const char *>(data + 1);
    const auto *end = reinterpret_cast<const char *>(data + size);
    const char *split = std::find(begin, end, char(kStreamSeparator));
    const QByteArray output(begin, split - begin);
    const QByteArray errors = split == end ? QByteArray() : QByteArray(split + 1, end - split - 1);

    const FilePick pick = DialogProgramFileDialog::interpret(exitCode, output, errors);
    switch (pick.status) {
    case FilePick::Cancelled:
        FUZZ_CHECK(exitCode == 1);
        FUZZ_CHECK(QString::fromLocal8Bit(output).trimmed().isEmpty());
        FUZZ_CHECK(pick.path.isEmpty() && pick.message.isEmpty());
        break;
    case FilePick::Picked: {
        FUZZ_CHECK(exitCode == 0);
        FUZZ_CHECK(!pick.path.isEmpty());
        // The path is exactly the bytes printed, less one final newline, UTF-8 or not: nothing is
        // added, dropped or rewritten on the way to the open call.
        const QByteArray opened = FileNameBytes::encode(pick.path);
        FUZZ_CHECK(output == opened || output == opened + '\n');
        FUZZ_CHECK(pick.name == QFileInfo(pick.path).fileName());
        break;
    }
    case FilePick::Error:
    case FilePick::PlatformError:
        // The failure says what it is: a problem the interface words in its language, or the
        // platform's own text.
        FUZZ_CHECK(pick.problem != FileDialogProblem::None || !pick.message.isEmpty());
        FUZZ_CHECK(pick.path.isEmpty());
        // One short line, whatever the program wrote on its error output.
        FUZZ_CHECK(!pick.message.contains(u'\n'));
        FUZZ_CHECK(pick.message.size() <= 100 + DialogProgramFileDialog::kMaxReasonChars);
        break;
    }
}

void pageNumber(const uint8_t *data, size_t size)
{
    qint64 total = 0;
    const size_t totalBytes = std::min(size, sizeof total);
    std::memcpy(&total, data, totalBytes);
    // Small counts are where a real document's limits are.
    if (totalBytes > 0 && data[0] & 1)
        total = total % 2000;
    // The text as UTF-16, so that every character can occur (other scripts' digits included).
    const size_t textBytes = (size - totalBytes) / 2 * 2;
    QString text(qsizetype(textBytes / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data + totalBytes, textBytes);

    const QString digits = filterPageDigits(text);
    FUZZ_CHECK(isAsciiDigits(digits));
    FUZZ_CHECK(digits.size() <= text.size());
    FUZZ_CHECK(filterPageDigits(digits) == digits);

    const std::optional<qint64> page = parsePageNumber(text, total);
    FUZZ_CHECK(page == expectedPageNumber(text, total));
    if (page)
        FUZZ_CHECK(*page >= 1 && *page <= total);
    const std::optional<qint64> filtered = parsePageNumber(digits, total);
    FUZZ_CHECK(filtered == expectedPageNumber(digits, total));
}

void pdfDocument(const uint8_t *data, size_t size)
{
    // The bytes become a file that exists only in memory: nothing is written to disk.
    const int fd = memfd_create("sorin-fuzz", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        FUZZ_CHECK(n > 0);
        written += size_t(n);
    }
    const QString path = u"/proc/self/fd/%1"_s.arg(fd);

    QString error;
    const auto document = PdfEngineDocument::open(path, &error);
    if (!document) {
        FUZZ_CHECK(!error.isEmpty());
    } else {
        FUZZ_CHECK(document->pageCount() >= 0);
        for (int index = 0; index < std::min(document->pageCount(), kPagesTried); ++index) {
            const std::optional<QSizeF> pageSize = document->pageSize(index);
            if (pageSize) {
                FUZZ_CHECK(pageSize->width() > 0 && pageSize->height() > 0);
                FUZZ_CHECK(std::isfinite(pageSize->width()) && std::isfinite(pageSize->height()));
            }
            // A page without a size is still rendered at a provisional one, as the reader does.
            const QSizeF points = pageSize.value_or(QSizeF(595, 842));
            const QSize pixels =
                    pdfBitmapSize(points, kRenderSide / std::max(points.width(), points.height()));
            if (pixels.isEmpty())
                continue;
            QString renderError;
            const QImage image =
                    document->render(index, pixels, index % 2 == 0, nullptr, &renderError);
            if (image.isNull())
                FUZZ_CHECK(!renderError.isEmpty());
            else
                FUZZ_CHECK(image.size() == pixels);
        }
        FUZZ_CHECK(document->render(document->pageCount(), QSize(10, 10), true).isNull());
    }
    ::close(fd);
}

void jpegScan(const uint8_t *data, size_t size)
{
    constexpr size_t kHeader = 8;
    if (size < kHeader)
        return;
    const QSize target(data[0] + 1, data[1] + 1);
    const int components = data[2] % 5;
    const int colorTransform = int(data[3] % 4) - 1;
    const QSize declared((data[4] << 8) | data[5], (data[6] << 8) | data[7]);
    const uint8_t *jpeg = data + kHeader;
    const size_t jpegSize = size - kHeader;

    const QImage bitmap =
            pdfDecodeJpegScan(jpeg, jpegSize, components, colorTransform, declared, target);
    if (bitmap.isNull())
        return;
    // A bitmap only for a JPEG within budget, as large as it was asked for, never larger than the
    // picture, in the format of its component count.
    FUZZ_CHECK(!pdfJpegOverBudget(jpeg, jpegSize, declared));
    const PdfJpegMarkers markers = pdfReadJpegMarkers(jpeg, jpegSize);
    FUZZ_CHECK(markers.components == components);
    FUZZ_CHECK(markers.size.width() <= declared.width()
               && markers.size.height() <= declared.height());
    FUZZ_CHECK(target.width() <= markers.size.width() && target.height() <= markers.size.height());
    FUZZ_CHECK(bitmap.size() == target);
    FUZZ_CHECK(bitmap.format()
               == (components == 1 ? QImage::Format_Grayscale8
                                   : QImage::Format_RGBA8888_Premultiplied));
}

void renderChildRequest(const uint8_t *data, size_t size)
{
    const QByteArray packet(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto request = RenderChildMessage::parseRequest(packet);
    if (!request)
        return;
    FUZZ_CHECK(RenderChildMessage::encode(*request) == packet);
    FUZZ_CHECK(request->pageIndex >= 0);
    FUZZ_CHECK(RenderChildMessage::isKnownFormat(request->format));
    if (request->kind != RenderChildMessage::Kind::Render)
        return;
    const QSize bitmap = request->region.isNull() ? request->pixelSize : request->region.size();
    FUZZ_CHECK(!bitmap.isEmpty());
    FUZZ_CHECK(bitmap.width() <= kPdfMaxBitmapSide && bitmap.height() <= kPdfMaxBitmapSide);
    if (!request->region.isNull()) {
        FUZZ_CHECK(QRect(QPoint(), request->pixelSize).contains(request->region));
    } else {
        FUZZ_CHECK(qint64(bitmap.width()) * bitmap.height() <= kPdfMaxBitmapPixels);
    }
}

void renderChildReply(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const QByteArray packet(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto reply = PdfChildReply::read(packet, 1);
    if (!reply)
        return;
    FUZZ_CHECK(reply->id == 1);
    // Nothing in it is ignored: what it was parsed to reads back the same. (The error text only
    // goes to the debug log; bytes that are not UTF-8 come back as replacement characters.)
    FUZZ_CHECK(reply->error.size() <= RenderChildMessage::kMaxErrorBytes);
    RenderChildMessage::Reply withoutText = *reply;
    withoutText.error.clear();
    FUZZ_CHECK(RenderChildMessage::parseReply(RenderChildMessage::encode(withoutText))
               == withoutText);
    if (const auto pageSize = PdfChildReply::pageSize(*reply))
        FUZZ_CHECK(pageSize->width() > 0 && pageSize->height() > 0
                   && std::isfinite(pageSize->width()) && std::isfinite(pageSize->height()));
    const qint64 bytes = RenderChildMessage::imageBytes(*reply);
    FUZZ_CHECK(bytes >= 0);
    if (bytes == 0)
        return;
    FUZZ_CHECK(reply->status == RenderChildMessage::Status::Done);
    FUZZ_CHECK(reply->imageSize.width() <= kPdfMaxBitmapSide
               && reply->imageSize.height() <= kPdfMaxBitmapSide);
    // Past this the target would spend its time faulting in memory, not parsing.
    constexpr qint64 kLargestMapped = qint64(64) << 20;
    if (bytes > kLargestMapped)
        return;

    const bool sealed = data[0] & 1;
    const int fileKind = (data[0] >> 1) & 3;
    const qint64 pageBytes = ::sysconf(_SC_PAGESIZE);
    const qint64 fileBytes = fileKind == 0   ? bytes
                             : fileKind == 1 ? bytes - pageBytes
                                             : bytes + pageBytes;
    int fd = -1;
    if (fileKind != 3) {
        fd = ::memfd_create("reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        FUZZ_CHECK(fd >= 0);
        FUZZ_CHECK(::ftruncate(fd, std::max<qint64>(fileBytes, 0)) == 0);
        if (sealed)
            FUZZ_CHECK(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) == 0);
    }
    int ends[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0);
    const auto line = std::make_shared<PdfChildLine>(ends[0]);
    {
        const QImage image = PdfChildReply::mapBitmap(*reply, fd, line);
        const bool holds = fd >= 0 && sealed && fileBytes >= bytes;
        FUZZ_CHECK(image.isNull() != holds);
        if (!image.isNull()) {
            FUZZ_CHECK(image.size() == reply->imageSize);
            FUZZ_CHECK(image.bytesPerLine() == reply->bytesPerLine);
            FUZZ_CHECK(image.format() == reply->format);
            // Every row of it reads without a fault.
            const volatile uchar last =
                    image.constScanLine(image.height() - 1)[image.bytesPerLine() - 1];
            static_cast<void>(last);
        }
    }
    line->close();
    ::close(ends[1]);
    if (fd >= 0)
        ::close(fd);
}

bool run(const QString &name, const uint8_t *data, size_t size)
{
    if (name == u"dialog_output")
        dialogOutput(data, size);
    else if (name == u"page_number")
        pageNumber(data, size);
    else if (name == u"pdf_document")
        pdfDocument(data, size);
    else if (name == u"jpeg_scan")
        jpegScan(data, size);
    else if (name == u"render_child_reply")
        renderChildReply(data, size);
    else if (name == u"render_child_request")
        renderChildRequest(data, size);
    else
        return false;
    return true;
}

} // namespace sorin::fuzz
