// SPDX-License-Identifier: AGPL-3.0-or-later
#include "timing_trace.h"

#include <QQuickWindow>

#include <chrono>

namespace sorin {

// Prints timestamped events through one logging category, quiet below warnings by default, and
// hooks a window's frame signals to the same printer, so frame lines and other events share one
// steady clock.
Q_LOGGING_CATEGORY(lcTiming, "sorin.timing", QtWarningMsg)

void traceTiming(const char *event, qint64 page, QSize size)
{
    if (!lcTiming().isDebugEnabled())
        return;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(since).count();
    // A default QSize is -1 x -1, which is not valid, so the size is left out; 0 x 0 is valid and
    // prints, even with page 0.
    if (size.isValid())
        qCDebug(lcTiming, "%.1f %s %lld %dx%d", ms, event, page, size.width(), size.height());
    else if (page)
        qCDebug(lcTiming, "%.1f %s %lld", ms, event, page);
    else
        qCDebug(lcTiming, "%.1f %s", ms, event);
}

void traceFrames(QQuickWindow *window)
{
    // Tested once, before connecting: turning the category on later adds no frame lines unless
    // this is called again.
    if (!window || !lcTiming().isDebugEnabled())
        return;
    // The signals come from the render thread where there is one: logged where they happen.
    QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window, [] { traceTiming("frame sync"); },
            Qt::DirectConnection);
    QObject::connect(
            window, &QQuickWindow::beforeRenderPassRecording, window,
            [] { traceTiming("frame render"); }, Qt::DirectConnection);
    QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [] { traceTiming("frame swapped"); },
            Qt::DirectConnection);
}

} // namespace sorin
