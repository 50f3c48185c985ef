// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QLoggingCategory>
#include <QSize>

class QQuickWindow;

namespace sorin {

/// Timestamped events on the way from an input to the frame that shows its result: the file
/// picked, the document opened, each page's size read, render started and finished, bitmap
/// delivered and drawn, each change of the zoom and each part of a zoomed page (asked, rendered,
/// delivered, drawn), and every frame of the window. Off unless asked for with
/// `QT_LOGGING_RULES="sorin.timing.debug=true"`; the real-window benchmark reads it beside its
/// screen samples. A line is "sorin.timing: <monotonic ms> <event> [page] [W x H]"; the clock is
/// the one `time.monotonic()` reads, so the lines line up with the benchmark's own times.
SORIN_APP_EXPORT const QLoggingCategory &lcTiming();

/// Writes one event when the trace is on; costs a check of the category when it is off.
SORIN_APP_EXPORT void traceTiming(const char *event, qint64 page = 0, QSize size = {});

/// Traces the frames of `window`: the start of each frame's sync, its render and its swap.
SORIN_APP_EXPORT void traceFrames(QQuickWindow *window);

} // namespace sorin
