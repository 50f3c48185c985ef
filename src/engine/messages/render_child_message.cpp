// SPDX-License-Identifier: AGPL-3.0-or-later
#include "messages/render_child_message.h"

#include "bitmaps/pdf_bitmap_limits.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace sorin {

namespace {

/// Appends fixed-width fields to a packet.
class Writer
{
public:
    /// Room for `capacity` bytes from the start: a packet that carries a password is never moved
    /// to a larger buffer, which would leave a copy of it behind in the one given up.
    explicit Writer(qsizetype capacity = 0) { m_bytes.reserve(capacity); }
    template<typename T>
    void put(T value)
    {
        // The value's bytes are appended as they lie in memory, in the machine's byte order and
        // without padding. T alone decides the width, so callers cast each field to the type that
        // the parser takes.
        static_assert(std::is_arithmetic_v<T>);
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void putBytes(const QByteArray &bytes) { m_bytes.append(bytes); }
    // The array returned shares the writer's buffer, so a password in it is not duplicated by
    // returning it.
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

/// Takes fixed-width fields off a packet; once a field runs past its end, every read fails.
class Reader
{
public:
    // Only a reference is kept: the packet must outlive the reader.
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) { }
    template<typename T>
    T take()
    {
        static_assert(std::is_arithmetic_v<T>);
        // A failed read gives zero, so a parser can take all its fields in a row and ask
        // finished() once, before it trusts any of them. The bytes are copied out because a field
        // may lie at an unaligned place, such as those after a one-byte flag.
        T value{};
        if (m_ok && m_at + qsizetype(sizeof value) <= m_bytes.size())
            std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        else
            m_ok = false;
        m_at += qsizetype(sizeof value);
        return value;
    }
    QByteArray takeBytes(qsizetype count)
    {
        if (!m_ok || count < 0 || m_at + count > m_bytes.size()) {
            m_ok = false;
            return {};
        }
        // A part of the packet is copied, so a password taken here has a buffer of its own, which
        // wiping the packet does not reach.
        QByteArray bytes = m_bytes.mid(m_at, count);
        m_at += count;
        return bytes;
    }
    /// Every field was there and nothing is left over.
    bool finished() const { return m_ok && m_at == m_bytes.size(); }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// Flags are taken as a quint8 and checked here first: a bool made directly from a byte such as 2
// would be undefined behaviour.
bool isBoolean(quint8 value)
{
    return value <= 1;
}

/// Whether a render of a `width` x `height` bitmap, of the region at (`x`, `y`) of
/// `regionWidth` x `regionHeight` in it (all zero: the whole page), is one the reader could ask
/// for: a whole page within the bitmap limits, or a part of a zoomed page no larger than a
/// bitmap's side. Compared in 64 bits, before any QRect is made of them: x + width may pass what
/// an int holds.
bool isRenderable(qint64 width, qint64 height, qint64 x, qint64 y, qint64 regionWidth,
                  qint64 regionHeight)
{
    if (width <= 0 || height <= 0)
        return false;
    // A whole page is also bound by its pixel count, so two sides that are each allowed may still
    // be refused together.
    if (x == 0 && y == 0 && regionWidth == 0 && regionHeight == 0)
        return width <= kPdfMaxBitmapSide && height <= kPdfMaxBitmapSide
               && width * height <= kPdfMaxBitmapPixels;
    // The region must lie wholly inside the zoomed page: at x = 900 and 200 wide in a page 1000
    // wide, it ends at 1100 and is refused.
    return width <= RenderChildMessage::kMaxZoomedPageSide
           && height <= RenderChildMessage::kMaxZoomedPageSide && x >= 0 && y >= 0
           && regionWidth > 0 && regionHeight > 0 && regionWidth <= kPdfMaxBitmapSide
           && regionHeight <= kPdfMaxBitmapSide && x + regionWidth <= width
           && y + regionHeight <= height;
}

} // namespace

// Both parsers refuse a packet whose format is not listed here, so a new format must be added
// before it can be sent. Format_Invalid is listed because it has a meaning in a request (as the
// rendering library gives it) and in a reply without a bitmap; parseReply() refuses it for a reply
// with one.
bool RenderChildMessage::isKnownFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

// The bytes that the bitmap's rows take up, padding included: 50 rows of 400 bytes give 20000. A
// reply without a bitmap gives 0.
qint64 RenderChildMessage::imageBytes(const Reply &reply)
{
    return reply.imageSize.isEmpty() ? 0 : reply.bytesPerLine * reply.imageSize.height();
}

// Writes the fields in the order and widths in which parseRequest() takes them; a change to one
// must be made in the other.
QByteArray RenderChildMessage::encode(const Request &request)
{
    // The fields before the password take 49 bytes, so kMaxPacketBytes must be at least that plus
    // kMaxPasswordBytes for the buffer to stay in place.
    Writer out(kMaxPacketBytes);
    out.put(quint32(request.kind));
    // Put without a cast: the member's own type must stay 64 bits wide, as parseRequest() takes a
    // quint64.
    out.put(request.id);
    out.put(qint32(request.pageIndex));
    out.put(qint32(request.pixelSize.width()));
    out.put(qint32(request.pixelSize.height()));
    out.put(qint32(request.region.x()));
    out.put(qint32(request.region.y()));
    out.put(qint32(request.region.width()));
    out.put(qint32(request.region.height()));
    out.put(quint8(request.antialias));
    out.put(quint32(request.format));
    out.put(quint32(request.password.size()));
    out.putBytes(request.password);
    return out.bytes();
}

std::optional<RenderChildMessage::Request>
RenderChildMessage::parseRequest(const QByteArray &packet)
{
    Reader in(packet);
    // Kept as a plain number until its range has been checked below; only then is it made a Kind.
    const quint32 kind = in.take<quint32>();
    Request request;
    request.id = in.take<quint64>();
    request.pageIndex = in.take<qint32>();
    const qint32 width = in.take<qint32>();
    const qint32 height = in.take<qint32>();
    const qint32 x = in.take<qint32>();
    const qint32 y = in.take<qint32>();
    const qint32 regionWidth = in.take<qint32>();
    const qint32 regionHeight = in.take<qint32>();
    const quint8 antialias = in.take<quint8>();
    const quint32 format = in.take<quint32>();
    const quint32 passwordBytes = in.take<quint32>();
    if (passwordBytes > quint32(kMaxPasswordBytes))
        return std::nullopt;
    request.password = in.takeBytes(qsizetype(passwordBytes));
    // The range test rests on Open being the lowest Kind and Release the highest: a kind added
    // outside them would be refused. Only Open may carry a password.
    if (!in.finished() || kind < quint32(Kind::Open) || kind > quint32(Kind::Release)
        || (kind != quint32(Kind::Open) && passwordBytes != 0) || request.pageIndex < 0
        || !isBoolean(antialias) || format > quint32(QImage::NImageFormats)
        || !isKnownFormat(QImage::Format(format)))
        return std::nullopt;
    // A request that is not a render must have zero in each of these fields. A default QSize is -1
    // x -1, not 0 x 0, so a `pixelSize` left that way is refused. The page index is not part of
    // this test.
    const bool empty = width == 0 && height == 0 && x == 0 && y == 0 && regionWidth == 0
                       && regionHeight == 0 && antialias == 0 && format == 0;
    if (Kind(kind) == Kind::Render ? !isRenderable(width, height, x, y, regionWidth, regionHeight)
                                   : !empty)
        return std::nullopt;
    request.kind = Kind(kind);
    request.pixelSize = QSize(width, height);
    // Four zeros make a null QRect, which stands for the whole page.
    request.region = QRect(x, y, regionWidth, regionHeight);
    request.antialias = antialias != 0;
    request.format = QImage::Format(format);
    return request;
}

QByteArray RenderChildMessage::encode(const Reply &reply)
{
    // Cut to the length that parseReply() accepts. The cut counts bytes and may split a character,
    // which fromUtf8() then reads as a replacement character.
    const QByteArray error = reply.error.toUtf8().left(kMaxErrorBytes);
    Writer out;
    out.put(reply.id);
    out.put(quint32(reply.status));
    out.put(qint32(reply.pageCount));
    out.put(quint8(reply.needsPageTree));
    out.put(double(reply.pageSize.width()));
    out.put(double(reply.pageSize.height()));
    out.put(qint32(reply.imageSize.width()));
    out.put(qint32(reply.imageSize.height()));
    out.put(qint64(reply.bytesPerLine));
    out.put(quint32(reply.format));
    out.put(quint32(error.size()));
    out.putBytes(error);
    return out.bytes();
}

// Takes the fields in the order in which encode() puts them, and returns nothing unless all of
// them hold together.
std::optional<RenderChildMessage::Reply> RenderChildMessage::parseReply(const QByteArray &packet)
{
    Reader in(packet);
    Reply reply;
    reply.id = in.take<quint64>();
    const quint32 status = in.take<quint32>();
    reply.pageCount = in.take<qint32>();
    const quint8 needsPageTree = in.take<quint8>();
    const double pageWidth = in.take<double>();
    const double pageHeight = in.take<double>();
    const qint32 width = in.take<qint32>();
    const qint32 height = in.take<qint32>();
    reply.bytesPerLine = in.take<qint64>();
    const quint32 format = in.take<quint32>();
    const quint32 errorBytes = in.take<quint32>();
    if (errorBytes > quint32(kMaxErrorBytes))
        return std::nullopt;
    const QByteArray error = in.takeBytes(qsizetype(errorBytes));
    // NaN needs the isfinite() test, since it is not below zero and would pass the sign tests.
    // Locked must stay the highest Status for the range test to hold.
    if (!in.finished() || status > quint32(Status::Locked) || reply.pageCount < 0
        || !isBoolean(needsPageTree) || !std::isfinite(pageWidth) || !std::isfinite(pageHeight)
        || pageWidth < 0 || pageHeight < 0 || format > quint32(QImage::NImageFormats)
        || !isKnownFormat(QImage::Format(format)))
        return std::nullopt;
    reply.status = Status(status);
    reply.needsPageTree = needsPageTree != 0;
    reply.pageSize = QSizeF(pageWidth, pageHeight);
    reply.imageSize = QSize(width, height);
    reply.format = QImage::Format(format);
    reply.error = QString::fromUtf8(error);
    // No bitmap means that all four fields are zero. One stray value, such as 400 bytes per line
    // with a 0 x 0 size, sends the reply through the bitmap tests, which refuse it.
    const bool noImage = width == 0 && height == 0 && reply.bytesPerLine == 0 && format == 0;
    if (!noImage) {
        // A bitmap no request could have asked for, or rows too short for its pixels.
        if (reply.status != Status::Done || reply.format == QImage::Format_Invalid || width <= 0
            || height <= 0 || width > kPdfMaxBitmapSide || height > kPdfMaxBitmapSide)
            return std::nullopt;
        // Rounded up to whole bytes, in 64 bits: 101 pixels of Grayscale8 need 101 bytes, 100
        // pixels of RGB32 need 400.
        const qint64 rowBytes =
                (qint64(width) * QImage::toPixelFormat(reply.format).bitsPerPixel() + 7) / 8;
        // Rows may be padded, but only to a multiple of 4 and by at most 64 bytes: for 101 bytes
        // of pixels, 104 passes, while 102 and 168 do not. The upper bound keeps imageBytes()
        // close to what the pixels need.
        if (reply.bytesPerLine < rowBytes || reply.bytesPerLine % 4 != 0
            || reply.bytesPerLine > rowBytes + 64)
            return std::nullopt;
    }
    return reply;
}

} // namespace sorin
