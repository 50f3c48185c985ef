// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Drives a program's window on a real X display from outside, as a user would: XTEST input through
// xdotool and screenshots of the window read from the X server. The program gets a fake file
// dialog program, first on its search path, that answers with whatever the test last chose.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

/// A fake `zenity` first on a child's search path: prints the chosen path, or exits 1 (cancelled).
class FakeDialogProgram
{
public:
    FakeDialogProgram();
    bool isValid() const { return m_dir.isValid(); }
    /// The next picks print `path`.
    void answer(const QString &path);
    /// The next picks are cancelled.
    void cancel();
    /// The picks stay open, as a dialog does while the user looks for a file, until `release`.
    void hold();
    /// The picks held open answer, and the next ones answer at once.
    void release();
    /// How many times the program has been run.
    int runs() const;
    /// `environment` with the fake first on its search path.
    QProcessEnvironment install(QProcessEnvironment environment) const;

private:
    QTemporaryDir m_dir;
};

/// One program with one top-level window on the X display of $DISPLAY.
class XProgram
{
public:
    ~XProgram();

    /// Starts `program` and waits for its window to be mapped; an empty answer means success,
    /// anything else says what went wrong.
    QString start(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment);
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString windowId() const { return m_window; }

    /// The window's content now, in device pixels; null when it could not be taken.
    QImage screenshot();
    /// The last screenshot taken.
    const QImage &lastScreenshot() const { return m_lastShot; }

    // Pointer and keys, in the window's device pixels. Each returns false when xdotool failed.
    bool click(int x, int y, int button = 1);
    /// Presses at `from`, moves to `to` in small steps and releases there after holding still, so
    /// that the drag ends without a fling.
    bool drag(QPoint from, QPoint to);
    bool type(const QString &text);
    bool key(const QString &keyName);
    /// Presses the first button at (`x`, `y`) and holds it; `mouseUp` lets it go.
    bool mouseDown(int x, int y);
    bool mouseUp();
    /// Two clicks as quick as a user's double-click: `pauseMs` between the first click's release
    /// and the second's press.
    bool doubleClick(int x, int y, int pauseMs = 80);
    /// Holds `keyName` down for `ms` milliseconds, letting the X server repeat it as for a user.
    bool holdKey(const QString &keyName, int ms);
    /// Makes the window `size` device pixels, and waits for it to take that size.
    bool resize(QSize size);

    /// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW), again
    /// every few seconds until it does, and waits for the program to end; an empty answer means it ended with
    /// status 0, anything else says what went wrong.
    QString close();
    /// Sends the window one close request, as a window manager's close button does; false when it
    /// could not be sent.
    bool requestClose();
    /// Asks the window manager to show the window full screen, or to leave full screen
    /// (_NET_WM_STATE); false when the request could not be sent.
    bool requestFullScreen(bool fullScreen);
    /// The process id of the program, or 0 when it is not running.
    qint64 processId() const { return m_process.processId(); }

    /// Output of the program so far (standard error and output), for failure messages.
    QString output();

private:
    bool xdotool(const QStringList &arguments);

    QProcess m_process;
    QString m_window;
    QImage m_lastShot;
    QByteArray m_output;
};

/// The newest visible window that `xdotool search` finds with `arguments` (e.g. {"--classname",
/// "zenity"}) within `timeoutMs`; empty when none appeared.
QString waitForWindow(const QStringList &arguments, int timeoutMs);

/// A monotonic clock in milliseconds, shared by the watchers of a program.
qint64 monotonicMs();

/// Runs a helper tool to its end and returns its standard output; `ok` tells whether it exited 0.
QByteArray runTool(const QString &program, const QStringList &arguments, bool *ok,
                   int timeoutMs = 60000);

} // namespace e2e
