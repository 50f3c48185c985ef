// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/full_screen.h"

namespace sorin {

FullScreenKey fullScreenKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    // The keypad modifier comes with keys of the numeric keypad; it is no modifier held.
    if (modifiers & ~Qt::KeypadModifier)
        return FullScreenKey::None;
    if (key == Qt::Key_F11)
        return FullScreenKey::Toggle;
    if (key == Qt::Key_Escape && fullScreen)
        return FullScreenKey::Leave;
    return FullScreenKey::None;
}

void FullScreen::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    const bool wasActive = isActive();
    disconnect(m_stateWatch);
    m_window = window;
    if (window)
        m_stateWatch =
                connect(window, &QWindow::windowStateChanged, this, &FullScreen::activeChanged);
    Q_EMIT windowChanged();
    if (isActive() != wasActive)
        Q_EMIT activeChanged();
}

bool FullScreen::isActive() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen);
}

void FullScreen::setActive(bool active)
{
    if (!m_window || active == isActive())
        return;
    Qt::WindowStates states = m_window->windowStates();
    states.setFlag(Qt::WindowFullScreen, active);
    // Leaving full screen for the normal state, the window gets its size from before again.
    m_window->setWindowStates(states);
}

bool FullScreen::pressKey(int key, int modifiers)
{
    switch (fullScreenKey(key, Qt::KeyboardModifiers(modifiers), isActive())) {
    case FullScreenKey::Toggle:
        setActive(!isActive());
        return true;
    case FullScreenKey::Leave:
        setActive(false);
        return true;
    case FullScreenKey::None:
        break;
    }
    return false;
}

} // namespace sorin
