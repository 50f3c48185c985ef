// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <sys/types.h>

#include <memory>

namespace sorin {

class PdfChildLine;
class PdfRenderChildren;

/// One running render child process and the reader's end of its socket. Destroying it kills the
/// child (SIGKILL: it holds nothing that needs tidying) and reaps it.
class SORIN_APP_EXPORT PdfRenderChild
{
public:
    PdfRenderChild(std::shared_ptr<PdfRenderChildren> children, pid_t pid, int socket);
    ~PdfRenderChild();
    PdfRenderChild(const PdfRenderChild &) = delete;
    PdfRenderChild &operator=(const PdfRenderChild &) = delete;

    pid_t pid() const { return m_pid; }
    int socket() const;
    /// The socket as the bitmaps the child delivered share it; closed as the child ends.
    const std::shared_ptr<PdfChildLine> &line() const { return m_line; }
    /// Kills the child now; its socket then reads as closed.
    void kill();
    /// Whether the child still runs (one that has ended is reaped).
    bool isRunning();

private:
    std::shared_ptr<PdfRenderChildren> m_children;
    pid_t m_pid;
    std::shared_ptr<PdfChildLine> m_line;
    bool m_reaped = false;
};

} // namespace sorin
