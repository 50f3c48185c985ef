// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QSGRendererInterface>
#include <QString>

namespace sorin {

/// Which renderer draws the window. Where OpenGL would run on a software rasteriser (a Linux
/// machine without a GPU render device, where Mesa falls back to llvmpipe), Qt Quick's own software
/// renderer draws the same frames in less time and memory: it repaints only what changed and hands
/// the X server one shared-memory image, where software OpenGL renders the whole window each frame
/// on extra threads and copies it out. A renderer the user chose (QT_QUICK_BACKEND,
/// QSG_RHI_BACKEND) is kept.
class SORIN_APP_EXPORT SceneBackend
{
public:
    struct Conditions
    {
        QString platformName; ///< the Qt platform plugin: xcb, wayland, offscreen, cocoa...
        bool onLinux = false; ///< built for Linux, where Mesa is the OpenGL
        bool hasRenderDevice = false; ///< a GPU render node, /dev/dri/renderD*
        bool softwareGlForced = false; ///< LIBGL_ALWAYS_SOFTWARE asks Mesa for its rasteriser
        bool userChose = false; ///< QT_QUICK_BACKEND or QSG_RHI_BACKEND is set
    };

    /// Whether the window should be drawn by Qt Quick's software renderer.
    static bool prefersSoftware(const Conditions &conditions);
    /// The conditions of this process (call after the application object exists).
    static Conditions current();
    /// Chooses the renderer for this process's windows; call before the first window is made.
    /// Returns whether the software renderer was chosen.
    static bool choose();
    /// The graphics API this process's windows draw with: Software when Qt Quick's software
    /// renderer draws them (chosen above, or by the user through QT_QUICK_BACKEND), which
    /// QQuickWindow::graphicsApi() does not tell before a window has drawn.
    static QSGRendererInterface::GraphicsApi api();
};

} // namespace sorin
