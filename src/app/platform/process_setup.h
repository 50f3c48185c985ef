// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QSize>

namespace sorin {

/// How a process that shows the reader is set up: sorin-reader and the end-to-end tests' host both
/// start this way, so that what the tests drive is what runs.
class SORIN_APP_EXPORT ProcessSetup
{
public:
    /// The window's frame at start: room for a two-page spread of A4 pages on a laptop screen.
    static constexpr QSize kWindowSize{1280, 860};

    /// Before the application object is made: no compiled-QML or shader caches written to disk
    /// (the reader writes no files); a frame asked for is drawn in the next pass of the event loop,
    /// not 5 ms later (a value the user set is kept); and without a session bus, none launched
    /// (the first frame would wait for it).
    static void beforeApplication();
    /// Once the application object is made: Qt Quick's renderer for the machine's graphics (the
    /// software renderer without a GPU, which draws faster than software OpenGL).
    static void afterApplication();
};

} // namespace sorin
