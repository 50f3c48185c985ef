// SPDX-License-Identifier: AGPL-3.0-or-later
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTest>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace e2e {

namespace {
/// How long a loaded machine may take to show the program's window.
constexpr int kWindowTimeoutMs = 60000;
/// Steps of a drag, and the pause between them: slow enough to read as a drag, not a fling.
constexpr int kDragSteps = 20;
constexpr auto kDragStepPause = "0.03";
/// The pause before the button is released, so that the pointer's velocity has fallen to zero.
constexpr auto kDragHold = "0.4";
/// How many close requests a window gets at most, and how long the program has to end after
/// each one before the next (a program that quits at once ends well within it).
constexpr int kCloseAttempts = 10;
constexpr int kCloseAnswerMs = 2000;

const QString kAnswerFile = u"answer"_s;
const QString kRunsFile = u"runs"_s;
const QString kHoldFile = u"hold"_s;
} // namespace

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

QByteArray runTool(const QString &program, const QStringList &arguments, bool *ok, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (!finished)
        process.kill();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QString waitForWindow(const QStringList &arguments, int timeoutMs)
{
    QString window;
    const bool found = QTest::qWaitFor(
            [&] {
                bool ok = false;
                const QByteArray ids =
                        runTool(u"xdotool"_s,
                                QStringList{u"search"_s, u"--onlyvisible"_s} + arguments, &ok);
                const QList<QByteArray> windows = ids.trimmed().split('\n');
                if (ok && !windows.last().isEmpty())
                    window = QString::fromLatin1(windows.last());
                return !window.isEmpty();
            },
            timeoutMs);
    return found ? window : QString();
}

FakeDialogProgram::FakeDialogProgram()
{
    // The program counts its runs, waits while it is held, then answers from the answer file, or
    // cancels without one.
    const QString script = uR"sh(#!/bin/sh
dir="$(dirname "$0")"
echo run >> "$dir/%1"
while [ -f "$dir/%3" ]; do sleep 0.02; done
[ -f "$dir/%2" ] || exit 1
cat "$dir/%2"
)sh"_s.arg(kRunsFile, kAnswerFile, kHoldFile);
    QFile file(QDir(m_dir.path()).filePath(u"zenity"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        m_dir.remove();
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeDialogProgram::answer(const QString &path)
{
    QFile file(QDir(m_dir.path()).filePath(kAnswerFile));
    if (file.open(QIODevice::WriteOnly))
        file.write(path.toLocal8Bit() + '\n');
}

void FakeDialogProgram::cancel()
{
    QFile::remove(QDir(m_dir.path()).filePath(kAnswerFile));
}

void FakeDialogProgram::hold()
{
    QFile file(QDir(m_dir.path()).filePath(kHoldFile));
    (void)file.open(QIODevice::WriteOnly);
}

void FakeDialogProgram::release()
{
    QFile::remove(QDir(m_dir.path()).filePath(kHoldFile));
}

int FakeDialogProgram::runs() const
{
    QFile file(QDir(m_dir.path()).filePath(kRunsFile));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

QProcessEnvironment FakeDialogProgram::install(QProcessEnvironment environment) const
{
    environment.insert(u"PATH"_s, m_dir.path() + u':' + environment.value(u"PATH"_s));
    return environment;
}

XProgram::~XProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
}

QString XProgram::start(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(kWindowTimeoutMs))
        return u"%1 did not start: %2"_s.arg(program, m_process.errorString());
    const QString pid = QString::number(m_process.processId());
    bool found = false;
    (void)QTest::qWaitFor(
            [&] {
                bool ok = false;
                const QByteArray ids = runTool(
                        u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, pid}, &ok);
                const QList<QByteArray> windows = ids.trimmed().split('\n');
                found = ok && !windows.value(0).isEmpty();
                if (found)
                    m_window = QString::fromLatin1(windows.last());
                return found || m_process.state() != QProcess::Running;
            },
            kWindowTimeoutMs);
    if (!found && m_process.state() != QProcess::Running)
        return u"%1 ended before showing a window: %2"_s.arg(program, output());
    if (!found)
        return u"%1 showed no window in time"_s.arg(program);
    // Mapped is not yet drawn: wait for the first frame to reach the screen.
    const bool drawn = QTest::qWaitFor(
            [this] {
                const QImage shot = screenshot();
                return !shot.isNull() && shot.width() > 100;
            },
            kWindowTimeoutMs);
    return drawn ? QString() : u"the window of %1 could not be captured"_s.arg(program);
}

QImage XProgram::screenshot()
{
    // Read straight from the X server: a screenshot program per picture costs a few hundred
    // milliseconds of processor time, which on a small machine slows the program under test.
    QImage shot;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t window = m_window.toUInt();
        xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (geometry && geometry->depth == 24) {
            xcb_get_image_reply_t *image =
                    xcb_get_image_reply(connection,
                                        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                                      0, 0, geometry->width, geometry->height, ~0u),
                                        nullptr);
            const qsizetype bytes = image ? xcb_get_image_data_length(image) : 0;
            // Depth 24 in 32-bit pixels, as the X server in the tests keeps them: the layout of
            // QImage's RGB32 on a little-endian machine.
            if (bytes == qsizetype(geometry->width) * geometry->height * 4)
                shot = QImage(xcb_get_image_data(image), geometry->width, geometry->height,
                              geometry->width * 4, QImage::Format_RGB32)
                               .copy();
            std::free(image);
        }
        std::free(geometry);
    }
    xcb_disconnect(connection);
    if (!shot.isNull())
        m_lastShot = shot;
    return shot;
}

bool XProgram::xdotool(const QStringList &arguments)
{
    bool ok = false;
    runTool(u"xdotool"_s, arguments, &ok);
    return ok;
}

bool XProgram::click(int x, int y, int button)
{
    return xdotool({u"mousemove"_s, u"--window"_s, m_window, QString::number(x), QString::number(y),
                    u"click"_s, QString::number(button)});
}

bool XProgram::drag(QPoint from, QPoint to)
{
    QStringList arguments{u"mousemove"_s,
                          u"--window"_s,
                          m_window,
                          QString::number(from.x()),
                          QString::number(from.y()),
                          u"mousedown"_s,
                          u"1"_s};
    for (int i = 1; i <= kDragSteps; ++i) {
        const QPoint at = from + (to - from) * i / kDragSteps;
        arguments << u"sleep"_s << QString::fromLatin1(kDragStepPause) << u"mousemove"_s
                  << u"--window"_s << m_window << QString::number(at.x())
                  << QString::number(at.y());
    }
    arguments << u"sleep"_s << QString::fromLatin1(kDragHold) << u"mouseup"_s << u"1"_s;
    return xdotool(arguments);
}

bool XProgram::type(const QString &text)
{
    return xdotool({u"windowfocus"_s, m_window})
           && xdotool({u"type"_s, u"--delay"_s, u"50"_s, text});
}

bool XProgram::key(const QString &keyName)
{
    return xdotool({u"windowfocus"_s, m_window}) && xdotool({u"key"_s, keyName});
}

bool XProgram::mouseDown(int x, int y)
{
    return xdotool({u"mousemove"_s, u"--window"_s, m_window, QString::number(x), QString::number(y),
                    u"mousedown"_s, u"1"_s});
}

bool XProgram::mouseUp()
{
    return xdotool({u"mouseup"_s, u"1"_s});
}

bool XProgram::doubleClick(int x, int y, int pauseMs)
{
    return xdotool({u"mousemove"_s, u"--window"_s, m_window, QString::number(x), QString::number(y),
                    u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, QString::number(pauseMs),
                    u"1"_s});
}

bool XProgram::holdKey(const QString &keyName, int ms)
{
    return xdotool({u"windowfocus"_s, m_window})
           && xdotool({u"keydown"_s, keyName, u"sleep"_s, QString::number(ms / 1000.0), u"keyup"_s,
                       keyName});
}

bool XProgram::resize(QSize size)
{
    return xdotool({u"windowsize"_s, u"--sync"_s, m_window, QString::number(size.width()),
                    QString::number(size.height())});
}

QString XProgram::close()
{
    // Without a window manager, a request sent just after a book has opened is now and then never
    // seen by the program (Qt's log of the X events it reads shows no client message for it),
    // while a later one closes the window. So the request is sent again, as a user presses close
    // again.
    for (int attempt = 0; attempt < kCloseAttempts; ++attempt) {
        if (!requestClose())
            return u"the close request could not be sent to the X display"_s;
        if (m_process.waitForFinished(kCloseAnswerMs))
            break;
    }
    // waitForFinished() answers false for a program that has already ended.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kWindowTimeoutMs))
        return u"the program did not end after its window was closed: %1"_s.arg(output());
    if (m_process.exitStatus() != QProcess::NormalExit)
        return u"the program crashed as its window closed: %1"_s.arg(output());
    if (m_process.exitCode() != 0)
        return u"the program ended with status %1: %2"_s.arg(m_process.exitCode()).arg(output());
    return {};
}

namespace {

/// Sends the client message `type` about `window` to `destination`, its data filled in by `fill`
/// (which is given the atom of a name), and waits for the X server to have handled it: a busy X
/// server may drop the requests it has not yet handled of a client that has gone. False when it
/// could not be sent.
template<typename Fill>
bool sendClientMessage(uint32_t window, uint32_t destination, uint32_t mask, const char *type,
                       Fill fill)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    bool sent = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(type);
        fill(event.data.data32, atom);
        if (destination == XCB_NONE)
            destination = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, destination, mask, reinterpret_cast<const char *>(&event));
        xcb_get_input_focus_reply_t *handled =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        sent = handled != nullptr;
        std::free(handled);
    }
    xcb_disconnect(connection);
    return sent;
}

} // namespace

bool XProgram::requestClose()
{
    // xdotool only destroys windows; a window manager asks the program through a client message.
    const uint32_t window = m_window.toUInt();
    return sendClientMessage(window, window, XCB_EVENT_MASK_NO_EVENT, "WM_PROTOCOLS",
                             [](uint32_t *data, auto atom) {
                                 data[0] = atom("WM_DELETE_WINDOW");
                                 data[1] = XCB_CURRENT_TIME;
                             });
}

bool XProgram::requestFullScreen(bool fullScreen)
{
    // What a pager or the window manager's own menu sends: the window manager changes the
    // window's state and size, and the program follows.
    constexpr uint32_t remove = 0, add = 1;
    constexpr uint32_t fromPager = 2;
    return sendClientMessage(m_window.toUInt(), XCB_NONE,
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                                     | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                             "_NET_WM_STATE", [&](uint32_t *data, auto atom) {
                                 data[0] = fullScreen ? add : remove;
                                 data[1] = atom("_NET_WM_STATE_FULLSCREEN");
                                 data[2] = 0;
                                 data[3] = fromPager;
                             });
}

QString XProgram::output()
{
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output.right(4000));
}

} // namespace e2e
