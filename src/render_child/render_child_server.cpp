// SPDX-License-Identifier: AGPL-3.0-or-later
#include "render_child_server.h"

#include "pdf/pdf_bitmap_memory.h"
#include "sandbox/packet_socket.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

using Message = RenderChildMessage;

} // namespace

int RenderChildServer::run()
{
    std::thread worker([this] { work(); });
    int status = 0;
    for (;;) {
        int fd = -1;
        const auto packet = PacketSocket::receive(m_socket, Message::kMaxPacketBytes, &fd);
        if (!packet)
            break; // the reader closed its end
        const auto request = Message::parseRequest(*packet);
        if (!request || (fd >= 0) != (request->kind == Message::Kind::Open)) {
            if (fd >= 0)
                ::close(fd);
            status = 2;
            break;
        }
        std::lock_guard lock(m_mutex);
        if (request->kind == Message::Kind::Cancel) {
            if (m_cookie && m_renderingId == request->id)
                m_cookie->abort();
            continue;
        }
        m_jobs.push_back({*request, fd});
        m_jobAdded.notify_one();
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        if (m_cookie)
            m_cookie->abort();
        m_jobAdded.notify_one();
    }
    worker.join();
    return status;
}

void RenderChildServer::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobAdded.wait(lock, [this] { return m_finished || !m_jobs.empty(); });
            if (m_finished)
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        int bitmapFd = -1;
        QImage bitmap; // kept until the reply that hands its memory over has gone
        const Message::Reply reply = answer(job, &bitmapFd, &bitmap);
        if (!PacketSocket::send(m_socket, Message::encode(reply), bitmapFd))
            return;
    }
}

RenderChildMessage::Reply RenderChildServer::answer(const Job &job, int *bitmapFd, QImage *bitmap)
{
    Message::Reply reply;
    reply.id = job.request.id;
    reply.status = Message::Status::Failed;
    switch (job.request.kind) {
    case Message::Kind::Open:
        m_document = PdfEngineDocument::openFile(job.fd, &reply.error);
        if (m_document) {
            // Reading the page tree costs this process alone: books of any length have it read.
            m_document->setPageTreeReadLimit(INT_MAX);
            reply.status = Message::Status::Done;
            reply.pageCount = m_document->pageCount();
            reply.needsPageTree = m_document->needsPageTree();
        }
        return reply;
    case Message::Kind::PageSize:
        if (m_document) {
            if (const auto size = m_document->pageSize(job.request.pageIndex, &reply.error)) {
                reply.status = Message::Status::Done;
                reply.pageSize = *size;
            } else if (m_document->ranOutOfMemory()) {
                reply.status = Message::Status::OutOfMemory;
            }
        }
        return reply;
    case Message::Kind::Render:
        if (m_document)
            return render(job.request, bitmapFd, bitmap);
        return reply;
    case Message::Kind::ReadPageTree:
        if (m_document) {
            m_document->readPageTree();
            reply.status = Message::Status::Done;
        }
        return reply;
    case Message::Kind::Cancel:
        break;
    }
    return reply;
}

RenderChildMessage::Reply RenderChildServer::render(const RenderChildMessage::Request &request,
                                                    int *bitmapFd, QImage *bitmap)
{
    Message::Reply reply;
    reply.id = request.id;
    PdfRenderCookie cookie;
    {
        std::lock_guard lock(m_mutex);
        m_renderingId = request.id;
        m_cookie = &cookie;
    }
    QImage image = PdfBitmapMemory::converted(
            m_document->render(request.pageIndex, request.pixelSize, request.antialias, &cookie,
                               &reply.error, request.region),
            request.format);
    {
        std::lock_guard lock(m_mutex);
        m_renderingId = 0;
        m_cookie = nullptr;
    }
    if (cookie.isAborted()) {
        reply.status = Message::Status::Aborted;
        return reply;
    }
    if (!image.isNull() && PdfBitmapMemory::sharedMemoryFile(image) < 0) {
        // A conversion the library made in memory of its own: copied into shared memory.
        QImage shared = PdfBitmapMemory::allocate(image.size(), image.format());
        if (!shared.isNull()) {
            for (int y = 0; y < image.height(); ++y)
                std::memcpy(shared.scanLine(y), image.constScanLine(y),
                            size_t(std::min(image.bytesPerLine(), shared.bytesPerLine())));
        }
        image = shared;
    }
    if (image.isNull()) {
        reply.status = m_document->ranOutOfMemory() ? Message::Status::OutOfMemory
                                                    : Message::Status::Failed;
        return reply;
    }
    reply.status = Message::Status::Done;
    reply.error.clear();
    reply.imageSize = image.size();
    reply.bytesPerLine = image.bytesPerLine();
    reply.format = image.format();
    *bitmapFd = PdfBitmapMemory::sharedMemoryFile(image);
    *bitmap = image;
    return reply;
}

} // namespace sorin
