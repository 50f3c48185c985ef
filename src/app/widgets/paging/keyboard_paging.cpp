// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/paging/keyboard_paging.h"

namespace sorin {

PagingKey pagingKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's own keys (its Page Down, Home, arrows) count as the plain ones.
    if (modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return PagingKey::None;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return PagingKey::Next;
    case Qt::Key_Right:
    case Qt::Key_PageUp:
        return PagingKey::Previous;
    case Qt::Key_Home:
        return PagingKey::First;
    case Qt::Key_End:
        return PagingKey::Last;
    default:
        return PagingKey::None;
    }
}

} // namespace sorin
