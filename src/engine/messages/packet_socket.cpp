// SPDX-License-Identifier: AGPL-3.0-or-later
#include "messages/packet_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorin::PacketSocket {

namespace {

/// Room for two descriptors: a packet carrying more than one is seen, and refused.
constexpr size_t kControlBytes = CMSG_SPACE(2 * sizeof(int));

bool sendPacket(int socket, const QByteArray &packet, int attachedFd, int flags)
{
    iovec part{const_cast<char *>(packet.constData()), size_t(packet.size())};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Aligned for the cmsghdr written into it. It is attached to the message only when there is a
    // descriptor to send.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (attachedFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &attachedFd, sizeof(int));
    }
    ssize_t sent;
    do {
        // With MSG_NOSIGNAL a closed other end shows up as an error here, where SIGPIPE would by
        // default end the process.
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | flags);
    } while (sent < 0 && errno == EINTR);
    return sent == packet.size();
}

} // namespace

bool send(int socket, const QByteArray &packet, int attachedFd)
{
    return sendPacket(socket, packet, attachedFd, 0);
}

bool sendWithoutWaiting(int socket, const QByteArray &packet)
{
    // MSG_DONTWAIT holds for this call alone: the socket itself stays in the mode it had, and
    // send() may still wait on it.
    return sendPacket(socket, packet, -1, MSG_DONTWAIT);
}

std::optional<QByteArray> receive(int socket, int maxBytes, int *attachedFd)
{
    if (attachedFd)
        *attachedFd = -1;
    QByteArray packet(maxBytes, Qt::Uninitialized);
    iovec part{packet.data(), size_t(packet.size())};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[kControlBytes] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        // The kernel sets close-on-exec as it installs the descriptor, which leaves no moment when
        // a program started by another thread could inherit it.
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);

    // The descriptors are gathered before the packet is judged: they are already open in this
    // process, so those of a refused packet must be closed too. If recvmsg failed, the control
    // buffer is still all zero and the loop finds no SCM_RIGHTS header in it.
    int descriptors[2] = {-1, -1};
    int count = 0;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The header's length counts itself: with 4-byte ints, two descriptors make it CMSG_LEN(0)
        // + 8, so n is 2.
        const size_t n = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (count < 2)
                descriptors[count] = fd;
            else
                ::close(fd);
            ++count;
        }
    }
    // Zero bytes mean that the other end closed, so a packet must hold at least one byte.
    // MSG_TRUNC marks a packet longer than `maxBytes`, MSG_CTRUNC descriptors that did not fit in
    // the control buffer.
    const bool whole =
            received > 0 && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && count <= 1;
    if (!whole || !attachedFd) {
        for (int fd : descriptors) {
            if (fd >= 0)
                ::close(fd);
        }
        if (!whole)
            return std::nullopt;
    } else {
        *attachedFd = descriptors[0];
    }
    packet.truncate(received);
    return packet;
}

bool waitReadable(int socket, int timeoutMs)
{
    pollfd watched{socket, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // poll() also reports a hang-up or a socket error, unasked, and these count as readable: the
    // receive() that follows finds out which it was. A poll() that fails gives false, like a
    // timeout.
    return ready > 0;
}

} // namespace sorin::PacketSocket
