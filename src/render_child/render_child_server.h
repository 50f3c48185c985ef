// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "messages/render_child_message.h"
#include "mupdf/pdf_engine.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace sorin {

/// What a render child does: it holds one copy of the reader's document and answers the reader's
/// requests for it (open, page size, render, read the page tree) one at a time, on a thread of
/// its own, while this thread reads the socket, so that a request to stop a render reaches the
/// rendering library's cookie as it runs. Bitmaps go back in shared memory.
class RenderChildServer
{
public:
    explicit RenderChildServer(int socket) : m_socket(socket) { }

    /// Serves until the reader closes its end or sends what no reader sends; gives the exit status.
    int run();

private:
    struct Job
    {
        RenderChildMessage::Request request;
        int fd = -1; ///< the document's file, with an Open
    };
    void work();
    RenderChildMessage::Reply answer(const Job &job, int *bitmapFd, QImage *bitmap);
    RenderChildMessage::Reply render(const RenderChildMessage::Request &request, int *bitmapFd,
                                     QImage *bitmap);

    const int m_socket;
    std::unique_ptr<PdfEngineDocument> m_document; ///< used by the work thread only
    bool m_served = false; ///< a request was taken (work thread only)
    std::thread m_reserver; ///< readies memory for the first page (started by the work thread)

    std::mutex m_mutex; ///< guards the fields below
    std::condition_variable m_jobAdded;
    std::deque<Job> m_jobs;
    bool m_finished = false;
    quint64 m_renderingId = 0; ///< the request whose render runs, 0 for none
    PdfRenderCookie *m_cookie = nullptr; ///< that render's
};

} // namespace sorin
