// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QByteArray>

#include <optional>

namespace sorin {

/// Packets over a SOCK_SEQPACKET socket, each with at most one file descriptor riding along: the
/// line between the reader and a render child. A packet arrives whole or not at all.
namespace PacketSocket {

/// Sends `packet`, and `attachedFd` with it when not -1. False when the other end is gone.
SORIN_ENGINE_EXPORT bool send(int socket, const QByteArray &packet, int attachedFd = -1);
/// Sends `packet` if the socket has room for it now, without waiting. False when it has none or
/// the other end is gone.
SORIN_ENGINE_EXPORT bool sendWithoutWaiting(int socket, const QByteArray &packet);

/// Waits for the next packet (up to `maxBytes`); nothing when the other end is gone or the packet
/// was longer. A descriptor that came with it is put in `attachedFd` (close-on-exec), else -1
/// (a null `attachedFd` closes any that came); a packet with more than one is refused.
SORIN_ENGINE_EXPORT std::optional<QByteArray> receive(int socket, int maxBytes, int *attachedFd);

/// Whether a packet (or the other end's closing) can be read within `timeoutMs`.
SORIN_ENGINE_EXPORT bool waitReadable(int socket, int timeoutMs);

} // namespace PacketSocket

} // namespace sorin
