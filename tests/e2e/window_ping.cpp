// SPDX-License-Identifier: AGPL-3.0-or-later
#include "window_ping.h"

#include "x_session.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {
/// The pause between one answer and the next ping: often enough to see any stall of the GUI
/// thread, rare enough to cost it nothing.
constexpr qint64 kPingPeriodMs = 20;
/// How long the thread waits for the X server at a time before it looks at its stop flag.
constexpr int kPollMs = 5;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
} // namespace

WindowPing::WindowPing(quint32 window) : m_thread([this, window] { run(window); }) { }

WindowPing::~WindowPing()
{
    m_stop = true;
    m_thread.join();
}

void WindowPing::stopPinging()
{
    m_pinging = false;
    while (!m_pingingStopped && m_connected)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

void WindowPing::record(qint64 roundTripMs)
{
    const std::lock_guard lock(m_mutex);
    m_roundTrips.append(roundTripMs);
}

int WindowPing::pings() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_roundTrips.size());
}

qint64 WindowPing::longestMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_roundTrips.isEmpty() ? -1
                                  : *std::max_element(m_roundTrips.begin(), m_roundTrips.end());
}

int WindowPing::slowerThan(qint64 limitMs) const
{
    const std::lock_guard lock(m_mutex);
    return int(std::count_if(m_roundTrips.begin(), m_roundTrips.end(),
                             [limitMs](qint64 ms) { return ms > limitMs; }));
}

void WindowPing::run(quint32 window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_pingingStopped = true;
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");
    // Qt sends the answer to the clients that watch the root window's structure; the unmapping
    // and destruction of a top-level window are told to those that watch its substructure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    m_connected = true;

    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    uint32_t serial = 0;
    qint64 sentAt = -1; // the ping awaiting its answer, or -1
    qint64 answeredAt = 0;
    while (!m_stop) {
        if (!m_pinging && !m_pingingStopped) {
            // A ping left unanswered: the GUI thread has been away at least this long.
            if (sentAt >= 0)
                record(monotonicMs() - sentAt);
            sentAt = -1;
            m_pingingStopped = true;
        }
        const qint64 now = monotonicMs();
        if (m_pinging && m_goneAt < 0 && sentAt < 0 && now - answeredAt >= kPingPeriodMs) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = ++serial; // in the place of the timestamp, returned as it is
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&event));
            xcb_flush(connection);
            sentAt = monotonicMs();
        }
        (void)poll(&fd, 1, kPollMs);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == protocols && message->data.data32[0] == ping
                    && message->data.data32[1] == serial && sentAt >= 0 && m_pinging) {
                    answeredAt = monotonicMs();
                    record(answeredAt - sentAt);
                    sentAt = -1;
                }
            } else if ((type == XCB_UNMAP_NOTIFY
                        && reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window == window)
                       || (type == XCB_DESTROY_NOTIFY
                           && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window
                                      == window)) {
                m_goneAt = monotonicMs();
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
    }
    m_pingingStopped = true;
    xcb_disconnect(connection);
}

} // namespace e2e
