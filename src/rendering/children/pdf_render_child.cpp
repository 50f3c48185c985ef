// SPDX-License-Identifier: AGPL-3.0-or-later
#include "children/pdf_render_child.h"

#include "children/pdf_child_line.h"
#include "children/pdf_render_children.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace sorin {

PdfRenderChild::PdfRenderChild(std::shared_ptr<PdfRenderChildren> children, pid_t pid, int socket)
    : m_children(std::move(children)), m_pid(pid), m_line(std::make_shared<PdfChildLine>(socket))
{ }

PdfRenderChild::~PdfRenderChild()
{
    kill();
    // Delivered bitmaps may still share the line and outlive the child, so the socket is closed
    // here instead of with the line's last owner.
    m_line->close();
}

int PdfRenderChild::socket() const
{
    return m_line->socket();
}

bool PdfRenderChild::isRunning()
{
    if (m_reaped)
        return false;
    int status = 0;
    // With WNOHANG this returns 0 at once while the child runs, and its pid once it has ended and
    // been reaped.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_children->forget(m_pid);
        m_reaped = true;
    }
    return !m_reaped;
}

void PdfRenderChild::kill()
{
    // A reaped child's pid may already belong to another process, so it is neither signalled nor
    // waited for again.
    if (m_reaped)
        return;
    // Out of the set before it is reaped, so that endAll never signals a reused process id.
    m_children->forget(m_pid);
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // A signal handled by this thread can interrupt the wait, which is then taken up again.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_reaped = true;
}

} // namespace sorin
