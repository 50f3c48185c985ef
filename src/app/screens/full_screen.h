// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// What a key does to the window's full screen.
enum class FullScreenKey { None, Toggle, Leave };

/// F11 shows the window full screen, or leaves full screen; Escape leaves full screen while the
/// window is full screen, and does nothing otherwise. Keys held with Shift, Control, Alt or Meta
/// do nothing.
SORIN_APP_EXPORT FullScreenKey fullScreenKey(int key, Qt::KeyboardModifiers modifiers,
                                             bool fullScreen);

/// The full screen of one window: in and out with F11, out with Escape (fullScreenKey), and
/// following the window manager's own full-screen requests, which change the window's state.
/// Keys reach it only when nothing nearer the focus took them: an open dialog takes Escape
/// itself, and closes.
class SORIN_APP_EXPORT FullScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)
    /// Whether the window is full screen, by this object's doing or the window manager's.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
public:
    using QObject::QObject;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    bool isActive() const;
    /// Shows the window full screen or leaves full screen, keeping its other states (maximised).
    void setActive(bool active);

    /// A key that nothing else took: true when it changed the full screen (fullScreenKey).
    Q_INVOKABLE bool pressKey(int key, int modifiers);

Q_SIGNALS:
    void windowChanged();
    void activeChanged();

private:
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_stateWatch;
};

} // namespace sorin
