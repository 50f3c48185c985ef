// SPDX-License-Identifier: AGPL-3.0-or-later
#include "render_child_server.h"

#include "bitmaps/pdf_bitmap_memory.h"
#include "bitmaps/pdf_shared_bitmaps.h"
#include "documents/pdf_document_password.h"
#include "messages/packet_socket.h"
#include "mupdf/pdf_render_budget.h"

#include <QScopeGuard>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

using Message = RenderChildMessage;

/// How long the child waits for more work before readying memory for later bitmaps.
constexpr std::chrono::milliseconds kIdleBeforeWarmUp{50};
/// How long the child then waits for more before it gives back all it keeps between pages (the
/// store, its kept bitmaps and files): its reader has stopped paging. While a reader turns a page
/// a second or faster, the child rendering the pages ahead is given one within it and reuses that
/// memory; slower, a page rendered ahead takes fresh memory, which no one waits for; a reader
/// reading a page leaves its children with nothing they keep.
constexpr std::chrono::milliseconds kIdleBeforeGivingBack{1000};
/// The memory readied for the first page, of each kind.
constexpr qsizetype kFirstPageBytes = qsizetype(4) << 20;

} // namespace

int RenderChildServer::run()
{
    std::thread worker([this] { work(); });
    int status = 0;
    for (;;) {
        int fd = -1;
        auto packet = PacketSocket::receive(m_socket, Message::kMaxPacketBytes, &fd);
        if (!packet)
            break; // the reader closed its end
        auto request = Message::parseRequest(*packet);
        // An open's packet holds the book's password: wiped now that the request has its copy.
        PdfDocumentPassword::wipe(*packet);
        if (!request || (fd >= 0) != (request->kind == Message::Kind::Open)) {
            if (request)
                PdfDocumentPassword::wipe(request->password);
            if (fd >= 0)
                ::close(fd);
            status = 2;
            break;
        }
        if (request->kind == Message::Kind::Release) {
            PdfSharedBitmaps::givenBack(request->id);
            continue;
        }
        std::lock_guard lock(m_mutex);
        if (request->kind == Message::Kind::Cancel) {
            if (m_cookie && m_renderingId == request->id)
                m_cookie->abort();
            continue;
        }
        m_jobs.push_back({std::move(*request), fd});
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
    if (m_reserver.joinable())
        m_reserver.join();
    return status;
}

void RenderChildServer::work()
{
    for (;;) {
        Job job;
        // The password an open carried is wiped once the document has been opened with it (the
        // rendering library keeps what it derived from it, not the password).
        const auto wipePassword =
                qScopeGuard([&job] { PdfDocumentPassword::wipe(job.request.password); });
        const auto hasWork = [this] { return m_finished || !m_jobs.empty(); };
        bool idle = false;
        {
            std::unique_lock lock(m_mutex);
            idle = !m_jobAdded.wait_for(lock, kIdleBeforeWarmUp, hasWork);
        }
        // Nothing came for a while (the pages asked for together are drawn): memory for the next
        // bitmaps is readied now rather than during them. Before the first request (a child
        // started ahead, waiting for a book), that is memory for the first page: the memory it is
        // drawn in, and the shared memory it is handed over in, each room for a page of a desktop
        // window in the format the views draw, made on a thread of its own so that a request
        // coming meanwhile does not wait for it. A child asked at once (one started to replace
        // another) answers first.
        if (idle && !m_served && !m_reserver.joinable()) {
            m_reserver = std::thread([] {
                PdfBitmapMemory::reserve(kFirstPageBytes);
                PdfSharedBitmaps::reserve(kFirstPageBytes);
            });
        } else if (idle) {
            PdfSharedBitmaps::warmUp();
            // What the pages' decoders freed goes back, not kept in this child's heaps.
            PdfBitmapMemory::returnFreedMemory();
            bool paused = false;
            {
                std::unique_lock lock(m_mutex);
                paused = !m_jobAdded.wait_for(lock, kIdleBeforeGivingBack, hasWork);
            }
            // The next pages, after a pause, take fresh memory; the pages around the one in view
            // are rendered ahead, so that none of them is waited for.
            if (paused)
                PdfRenderBudget::giveBackWhatIsKept();
        }
        {
            std::unique_lock lock(m_mutex);
            m_jobAdded.wait(lock, hasWork);
            if (m_finished)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_served = true;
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
    case Message::Kind::Open: {
        bool locked = false;
        m_document =
                PdfEngineDocument::openFile(job.fd, &reply.error, job.request.password, &locked);
        if (locked)
            reply.status = Message::Status::Locked;
        if (m_document) {
            // Reading the page tree costs this process alone: books of any length have it read.
            m_document->setPageTreeReadLimit(INT_MAX);
            reply.status = Message::Status::Done;
            reply.pageCount = m_document->pageCount();
            reply.needsPageTree = m_document->needsPageTree();
        }
        return reply;
    }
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
    case Message::Kind::Release:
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
    // Drawn in memory of this process used again from page to page, then converted (or copied)
    // into the shared memory handed to the reader.
    QImage image = PdfBitmapMemory::convertedInto(
            m_document->render(request.pageIndex, request.pixelSize, request.antialias, &cookie,
                               &reply.error, request.region),
            request.format, PdfSharedBitmaps::allocate);
    {
        std::lock_guard lock(m_mutex);
        m_renderingId = 0;
        m_cookie = nullptr;
    }
    if (cookie.isAborted()) {
        reply.status = Message::Status::Aborted;
        return reply;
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
    // Held for its return: the reader gives it back under this render's id once it lets go.
    *bitmapFd = PdfSharedBitmaps::handOver(image, request.id);
    *bitmap = image;
    return reply;
}

} // namespace sorin
