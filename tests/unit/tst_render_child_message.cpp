// SPDX-License-Identifier: AGPL-3.0-or-later
// The messages between the reader and a render child: what goes through unchanged, and every way
// a packet is refused, since each side reads what the other may have been made to send.

#include "documents/pdf_document_password.h"
#include "messages/render_child_message.h"

#include <QTest>

#include <cstring>
#include <limits>

using namespace sorin;
using Message = RenderChildMessage;

// Sends requests and replies through encode and back through the matching parse, and hands parse
// broken packets that it must turn down. Qt Test runs a slot once for each row of the _data slot
// of the same name, and the metatype declarations let rows carry whole messages. Broken packets
// come about in two ways: a message that breaks a rule is encoded, or withField overwrites bytes
// of a packet that was first seen to be accepted. The last slot covers the wiping of packets that
// carried a password.
Q_DECLARE_METATYPE(RenderChildMessage::Request)
Q_DECLARE_METATYPE(RenderChildMessage::Reply)

namespace {

// Kind, id, page and antialias are fixed, so rows built here differ only in size, region and
// format. Without a region the whole page is wanted at pixelSize; with one, pixelSize is the size
// of the zoomed page and the region is the part of it to draw.
Message::Request render(QSize pixelSize, QRect region = QRect(),
                        QImage::Format format = QImage::Format_Invalid)
{
    Message::Request request;
    request.kind = Message::Kind::Render;
    request.id = 7;
    request.pageIndex = 3;
    request.pixelSize = pixelSize;
    request.region = region;
    request.antialias = true;
    request.format = format;
    return request;
}

// Only describes a bitmap and allocates none, so a row can claim a size, row length and format
// that do not fit together.
Message::Reply bitmap(QSize size, qint64 bytesPerLine, QImage::Format format)
{
    Message::Reply reply;
    reply.id = 9;
    reply.imageSize = size;
    reply.bytesPerLine = bytesPerLine;
    reply.format = format;
    return reply;
}

/// `packet` with the 32-bit field at byte `offset` set to `value`.
QByteArray withField(QByteArray packet, int offset, quint32 value)
{
    // The packet came by value and data() detaches shared bytes, so the caller's packet stays as
    // it was and serves many rows. The value is written in the machine's own byte order, and
    // callers must keep offset + 4 within the packet.
    std::memcpy(packet.data() + offset, &value, sizeof value);
    return packet;
}

// Byte offsets of the request's fields: kind 0, id 4, page 12, width 16, height 20, region 24 to
// 40, antialias 40, format 41, password length 45.
constexpr int kRequestKind = 0;
constexpr int kRequestPage = 12;
constexpr int kRequestRegionX = 24;
// Antialias is one byte, yet withField writes four and so reaches bytes 41 to 43 of the format
// too. On a little-endian machine a 2 lands in byte 40 with zeros after it, which leaves the
// format alone as long as it is Format_Invalid, 0 in Qt.
constexpr int kRequestAntialias = 40;
constexpr int kRequestFormat = 41;
constexpr int kRequestPasswordLength = 45;
// Of the reply's: status 8, error length 53.
constexpr int kReplyStatus = 8;
constexpr int kReplyErrorLength = 53;

} // namespace

class TestRenderChildMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsRoundTrip_data()
    {
        QTest::addColumn<Message::Request>("request");
        Message::Request open;
        open.kind = Message::Kind::Open;
        open.id = 1;
        QTest::newRow("open") << open;
        open.password = QStringLiteral("hidden-\u79d8\u5bc6").toUtf8();
        QTest::newRow("open with a password") << open;
        // Exactly at the limit must pass. One byte more is refused in
        // malformedRequestsRefused_data, and the two rows together pin the limit.
        open.password = QByteArray(Message::kMaxPasswordBytes, 'p');
        QTest::newRow("open with the longest password") << open;
        Message::Request size;
        size.kind = Message::Kind::PageSize;
        // An id field narrower than 64 bits would bring this value back changed.
        size.id = std::numeric_limits<quint64>::max();
        size.pageIndex = 9999;
        QTest::newRow("page size") << size;
        Message::Request release;
        release.kind = Message::Kind::Release;
        release.id = 7;
        QTest::newRow("bitmap let go") << release;
        QTest::newRow("whole page") << render(QSize(842, 1191));
        QTest::newRow("largest whole page")
                << render(QSize(8192, 4096), QRect(), QImage::Format_RGB32);
        // With a region the page itself may be wider than 8192, and it is the region that must fit
        // a bitmap and lie on the page: 11000 + 8192 = 19192 is within 20000, and 100 + 8192 =
        // 8292 within 28000.
        QTest::newRow("part of a zoomed page") << render(
                QSize(20000, 28000), QRect(11000, 100, 8192, 8192), QImage::Format_Grayscale8);
    }
    void requestsRoundTrip()
    {
        QFETCH(Message::Request, request);
        const auto parsed = Message::parseRequest(Message::encode(request));
        // QVERIFY leaves the slot when it fails, so an empty result is never dereferenced below.
        QVERIFY(parsed);
        QCOMPARE(*parsed, request);
    }

    void malformedRequestsRefused_data()
    {
        QTest::addColumn<QByteArray>("packet");
        const QByteArray good = Message::encode(render(QSize(842, 1191)));
        // If this packet were refused, the rows patched from it would pass without testing their
        // own fault.
        QVERIFY(Message::parseRequest(good));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte short") << good.chopped(1);
        QTest::newRow("one byte over") << good + '\0';
        QTest::newRow("kind 0") << withField(good, kRequestKind, 0);
        QTest::newRow("kind past the last") << withField(good, kRequestKind, 7);
        // The page is read as a signed number: quint32(-1) is 0xffffffff, which comes back as -1.
        QTest::newRow("negative page") << withField(good, kRequestPage, quint32(-1));
        QTest::newRow("antialias not a boolean") << withField(good, kRequestAntialias, 2);
        QTest::newRow("unknown format")
                << withField(good, kRequestFormat, quint32(QImage::Format_Mono));
        QTest::newRow("format out of range") << withField(good, kRequestFormat, 0xffffffffu);
        QTest::newRow("empty bitmap") << Message::encode(render(QSize(0, 100)));
        QTest::newRow("negative size") << Message::encode(render(QSize(-842, 1191)));
        QTest::newRow("side past the limit") << Message::encode(render(QSize(8193, 100)));
        QTest::newRow("pixels past the limit") << Message::encode(render(QSize(8192, 8192)));
        // The region starts on the page but ends at 900 + 200 = 1100, past its width of 1000.
        QTest::newRow("region outside the page")
                << Message::encode(render(QSize(1000, 1000), QRect(900, 0, 200, 100)));
        QTest::newRow("region at a negative place")
                << Message::encode(render(QSize(1000, 1000), QRect(-1, 0, 200, 100)));
        // Written field by field: no QRect holds a region whose right edge passes the int range.
        const QByteArray zoomed =
                Message::encode(render(QSize(100000, 1000), QRect(0, 0, 8000, 100)));
        QVERIFY(Message::parseRequest(zoomed));
        // The right edge would be 2147483000 + 8000 = 2147491000, above the int maximum of
        // 2147483647. A sum in int could wrap to a negative number and seem to lie within the
        // page's 100000.
        QTest::newRow("region past the int range")
                << withField(zoomed, kRequestRegionX, 2147483000);
        QTest::newRow("region larger than a bitmap")
                << Message::encode(render(QSize(20000, 20000), QRect(0, 0, 8193, 100)));
        QTest::newRow("zoomed page past its limit") << Message::encode(
                render(QSize(Message::kMaxZoomedPageSide + 1, 1000), QRect(0, 0, 10, 10)));
        Message::Request open;
        open.kind = Message::Kind::Open;
        open.pixelSize = QSize(10, 10);
        QTest::newRow("open with a size") << Message::encode(open);
        Message::Request renderWithPassword = render(QSize(842, 1191));
        renderWithPassword.password = "secret";
        QTest::newRow("password with a render") << Message::encode(renderWithPassword);
        Message::Request longPassword;
        // The kind stays at its default, with which passwordBytesWiped gets a password of full
        // length accepted, so the one extra byte is what is refused.
        longPassword.password = QByteArray(Message::kMaxPasswordBytes + 1, 'p');
        QTest::newRow("password past its limit") << Message::encode(longPassword);
        Message::Request withPassword;
        withPassword.password = "secret";
        // "secret" has six bytes, so a length of 7 points one byte past the end of the packet.
        QTest::newRow("password longer than the packet")
                << withField(Message::encode(withPassword), kRequestPasswordLength, 7);
    }
    void malformedRequestsRefused()
    {
        QFETCH(QByteArray, packet);
        QVERIFY(!Message::parseRequest(packet));
    }

    void repliesRoundTrip_data()
    {
        QTest::addColumn<Message::Reply>("reply");
        Message::Reply opened;
        opened.id = 1;
        opened.pageCount = 10000;
        opened.needsPageTree = true;
        QTest::newRow("opened") << opened;
        Message::Reply failed;
        failed.status = Message::Status::Failed;
        failed.error = QStringLiteral("The document is protected by a password \u00e9");
        QTest::newRow("failed with a message") << failed;
        Message::Reply locked;
        locked.status = Message::Status::Locked;
        QTest::newRow("locked") << locked;
        Message::Reply size;
        size.pageSize = QSizeF(595.28, 841.89);
        QTest::newRow("page size") << size;
        QTest::newRow("RGBA bitmap")
                << bitmap(QSize(842, 1191), 842 * 4, QImage::Format_RGBA8888_Premultiplied);
        // 841 pixels of one byte are padded to 844, the next multiple of 4, so parse must not
        // insist on the bare width.
        QTest::newRow("grey bitmap, padded rows")
                << bitmap(QSize(841, 1191), 844, QImage::Format_Grayscale8);
    }
    void repliesRoundTrip()
    {
        QFETCH(Message::Reply, reply);
        const auto parsed = Message::parseReply(Message::encode(reply));
        QVERIFY(parsed);
        QCOMPARE(*parsed, reply);
    }

    void malformedRepliesRefused_data()
    {
        QTest::addColumn<QByteArray>("packet");
        // 100 pixels of 4 bytes make the 400 bytes of a row. There is no error text, so any error
        // length above 0 claims bytes that are not there.
        const QByteArray good = Message::encode(bitmap(QSize(100, 50), 400, QImage::Format_RGB32));
        QVERIFY(Message::parseReply(good));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte short") << good.chopped(1);
        QTest::newRow("one byte over") << good + 'x';
        QTest::newRow("status past the last") << withField(good, kReplyStatus, 5);
        QTest::newRow("error longer than the packet") << withField(good, kReplyErrorLength, 1);
        // The text added is as long as the length says, which leaves the limit as the only reason
        // to refuse.
        QTest::newRow("error past its limit")
                << withField(good + QByteArray(Message::kMaxErrorBytes + 1, 'e'), kReplyErrorLength,
                             Message::kMaxErrorBytes + 1);
        QTest::newRow("rows too short")
                << Message::encode(bitmap(QSize(100, 50), 396, QImage::Format_RGB32));
        QTest::newRow("rows far too long")
                << Message::encode(bitmap(QSize(100, 50), 4000, QImage::Format_RGB32));
        // 402 bytes are enough for a row of 400 but not a multiple of 4.
        QTest::newRow("rows not aligned")
                << Message::encode(bitmap(QSize(100, 50), 402, QImage::Format_RGB32));
        // The row length is right for 8193 pixels, so the width alone is at fault.
        QTest::newRow("bitmap past the limit")
                << Message::encode(bitmap(QSize(8193, 1), 8193 * 4, QImage::Format_RGB32));
        QTest::newRow("bitmap without a format")
                << Message::encode(bitmap(QSize(100, 50), 400, QImage::Format_Invalid));
        QTest::newRow("unknown format")
                << Message::encode(bitmap(QSize(100, 50), 400, QImage::Format_RGB16));
        // The same bitmap is accepted in the good packet above; only the failed status makes it
        // wrong.
        Message::Reply failedWithBitmap = bitmap(QSize(100, 50), 400, QImage::Format_RGB32);
        failedWithBitmap.status = Message::Status::Failed;
        QTest::newRow("failure with a bitmap") << Message::encode(failedWithBitmap);
        Message::Reply negative;
        negative.pageCount = -1;
        QTest::newRow("negative page count") << Message::encode(negative);
        Message::Reply infinite;
        infinite.pageSize = QSizeF(std::numeric_limits<double>::infinity(), 10);
        QTest::newRow("infinite page size") << Message::encode(infinite);
    }
    void malformedRepliesRefused()
    {
        QFETCH(QByteArray, packet);
        QVERIFY(!Message::parseReply(packet));
    }

    // A sent or read packet that carried a password is wiped where it lies: a copy that shares its
    // bytes reads zeros too, and the password's owner cuts one too long for a packet.
    void passwordBytesWiped()
    {
        Message::Request open;
        open.password = "secret";
        QByteArray packet = Message::encode(open);
        // Shares the packet's bytes and is const so that reading it does not detach. It would
        // still hold the password if wipe wrote to a detached copy.
        const QByteArray sharer = packet;
        QVERIFY(sharer.contains("secret"));
        PdfDocumentPassword::wipe(packet);
        QVERIFY(packet.isEmpty());
        QCOMPARE(sharer, QByteArray(sharer.size(), '\0'));

        // Each letter takes one byte in UTF-8, so ten bytes have to be cut to reach the limit.
        const PdfDocumentPassword longest(QString(Message::kMaxPasswordBytes + 10, u'p'));
        QCOMPARE(longest.bytes().size(), Message::kMaxPasswordBytes);
        open.password = longest.bytes();
        QVERIFY(Message::parseRequest(Message::encode(open)));
    }
};

QTEST_GUILESS_MAIN(TestRenderChildMessage)
#include "tst_render_child_message.moc"
