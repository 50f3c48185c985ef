// SPDX-License-Identifier: AGPL-3.0-or-later
#include "children/pdf_child_document.h"

#include "children/pdf_child_line.h"
#include "children/pdf_child_reply.h"
#include "children/pdf_render_child.h"
#include "children/pdf_render_children.h"
#include "documents/pdf_document_password.h"
#include "messages/packet_socket.h"
#include "mupdf/pdf_engine.h"

#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

using Message = RenderChildMessage;

/// How often a waiting render thread looks whether its render was asked to stop.
constexpr int kStopCheckMs = 10;

} // namespace

PdfChildDocument::PdfChildDocument(std::unique_ptr<PdfRenderChild> child, int timeLimitMs)
    : m_child(std::move(child)), m_timeLimitMs(timeLimitMs)
{ }

PdfChildDocument::~PdfChildDocument() = default;

std::unique_ptr<PdfChildDocument>
PdfChildDocument::open(const std::shared_ptr<PdfRenderChildren> &children, int fileFd,
                       QString *errorString, const QByteArray &password, bool *locked)
{
    if (locked)
        *locked = false;
    QString error;
    auto child = children->start(&error);
    if (!child) {
        if (errorString)
            *errorString = error;
        return nullptr;
    }
    std::unique_ptr<PdfChildDocument> document(
            new PdfChildDocument(std::move(child), children->timeLimitMs()));
    Message::Request request;
    request.kind = Message::Kind::Open;
    request.password = password; // shares the kept copy's bytes: nothing to wipe here
    const auto reply = document->exchange(request, fileFd, nullptr);
    if (reply && reply->status == Message::Status::Locked && locked)
        *locked = true;
    if (!reply || reply->status != Message::Status::Done) {
        if (errorString)
            *errorString = reply ? reply->error : u"The document could not be read"_s;
        return nullptr;
    }
    document->m_pageCount = reply->pageCount;
    document->m_needsPageTree = reply->needsPageTree;
    return document;
}

void PdfChildDocument::loseChild()
{
    m_child.reset();
    m_needsPageTree = false;
}

std::optional<RenderChildMessage::Reply>
PdfChildDocument::exchange(RenderChildMessage::Request request, int attachedFd,
                           PdfRenderCookie *cookie, int *bitmapFd)
{
    if (!m_child)
        return std::nullopt;
    request.id = ++m_lastId;
    const int socket = m_child->socket();
    QByteArray sentPacket = Message::encode(request);
    const bool sent = PacketSocket::send(socket, sentPacket, attachedFd);
    // An open's packet holds the book's password: the child has its own copy now.
    PdfDocumentPassword::wipe(sentPacket);
    if (!sent) {
        loseChild();
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 stopAskedAt = -1;
    for (;;) {
        const qint64 now = clock.elapsed();
        if (cookie && cookie->isAborted() && stopAskedAt < 0) {
            Message::Request stop;
            stop.kind = Message::Kind::Cancel;
            stop.id = request.id;
            PacketSocket::send(socket, Message::encode(stop));
            stopAskedAt = now;
        }
        const qint64 deadline =
                stopAskedAt >= 0 ? std::min<qint64>(m_timeLimitMs, stopAskedAt + kCancelGraceMs)
                                 : m_timeLimitMs;
        if (now >= deadline) {
            // Overran: the child is killed, and with it whatever the rendering library was doing.
            loseChild();
            return std::nullopt;
        }
        // Until the deadline; while a stop may still be asked for, a look at the cookie at least
        // every kStopCheckMs.
        qint64 wait = deadline - now;
        if (cookie && stopAskedAt < 0)
            wait = std::min<qint64>(wait, kStopCheckMs);
        if (!PacketSocket::waitReadable(socket, int(wait)))
            continue;
        int fd = -1;
        auto reply = PdfChildReply::read(
                PacketSocket::receive(socket, Message::kMaxPacketBytes, bitmapFd ? &fd : nullptr),
                request.id);
        if (!reply) {
            // The child ended (it crashed, or was killed as the reader quits), or it answers
            // what was not asked: it is no longer to be trusted.
            if (fd >= 0)
                ::close(fd);
            loseChild();
            return std::nullopt;
        }
        if (bitmapFd)
            *bitmapFd = fd;
        return reply;
    }
}

std::optional<QSizeF> PdfChildDocument::readPageSize(int pageIndex)
{
    m_outOfMemory = false;
    Message::Request request;
    request.kind = Message::Kind::PageSize;
    request.pageIndex = pageIndex;
    const auto reply = exchange(request, -1, nullptr);
    if (!reply)
        return std::nullopt;
    m_outOfMemory = reply->status == Message::Status::OutOfMemory;
    return PdfChildReply::pageSize(*reply);
}

QImage PdfChildDocument::renderPage(int pageIndex, QSize pixelSize, bool antialias, QRect region,
                                    QImage::Format format, PdfRenderCookie *cookie)
{
    m_outOfMemory = false;
    Message::Request request;
    request.kind = Message::Kind::Render;
    request.pageIndex = pageIndex;
    request.pixelSize = pixelSize;
    request.region = region;
    request.antialias = antialias;
    request.format = format;
    // A request no child would take (a page or size out of range) is refused here, as the
    // document in this process refuses it.
    if (!Message::parseRequest(Message::encode(request)) || pageIndex >= m_pageCount)
        return {};
    int fd = -1;
    const auto reply = exchange(request, -1, cookie, &fd);
    if (!reply)
        return {};
    m_outOfMemory = reply->status == Message::Status::OutOfMemory;
    QImage bitmap;
    if (reply->status == Message::Status::Done) {
        bitmap = PdfChildReply::mapBitmap(*reply, fd, m_child->line());
        if (bitmap.isNull())
            loseChild();
    }
    if (fd >= 0)
        ::close(fd);
    return bitmap;
}

void PdfChildDocument::readPageTree()
{
    if (!m_needsPageTree)
        return;
    Message::Request request;
    request.kind = Message::Kind::ReadPageTree;
    if (exchange(request, -1, nullptr))
        m_needsPageTree = false;
}

} // namespace sorin
