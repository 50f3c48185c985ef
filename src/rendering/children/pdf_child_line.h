// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QtGlobal>

#include <mutex>

namespace sorin {

/// The reader's end of a render child's socket, shared by the child and the bitmaps it delivered:
/// a bitmap let go (on whatever thread drops it last) tells the child that its memory is free
/// for a later page, for as long as the child runs. Closed with the child, after which nothing
/// more is sent, and the descriptor's number, which the system may give to another file, is not
/// used again.
class SORIN_APP_EXPORT PdfChildLine
{
public:
    explicit PdfChildLine(int socket) : m_socket(socket) { }
    ~PdfChildLine() { close(); }
    PdfChildLine(const PdfChildLine &) = delete;
    PdfChildLine &operator=(const PdfChildLine &) = delete;

    /// The socket, for the render thread that owns the child (valid until close()).
    int socket() const { return m_socket; }
    /// Tells the child that the bitmap its render `renderId` delivered is let go. Never waits:
    /// when the socket has no room, the child is not told, and makes fresh memory instead.
    void bitmapLetGo(quint64 renderId);
    void close();

private:
    std::mutex m_mutex; ///< guards m_open against a close during a send
    int m_socket;
    bool m_open = true;
};

} // namespace sorin
