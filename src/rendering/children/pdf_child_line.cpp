// SPDX-License-Identifier: AGPL-3.0-or-later
#include "children/pdf_child_line.h"

#include "messages/packet_socket.h"
#include "messages/render_child_message.h"

#include <unistd.h>

namespace sorin {

void PdfChildLine::bitmapLetGo(quint64 renderId)
{
    RenderChildMessage::Request request;
    request.kind = RenderChildMessage::Kind::Release;
    request.id = renderId;
    // Encoded before the lock is taken, so that the lock covers no more than the check and the
    // send.
    const QByteArray packet = RenderChildMessage::encode(request);
    std::lock_guard lock(m_mutex);
    if (m_open)
        PacketSocket::sendWithoutWaiting(m_socket, packet);
}

void PdfChildLine::close()
{
    std::lock_guard lock(m_mutex);
    if (m_open)
        ::close(m_socket);
    // The destructor calls close() again after an explicit one: with this cleared, the second call
    // leaves the descriptor alone.
    m_open = false;
}

} // namespace sorin
