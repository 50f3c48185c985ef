#include "keyboard_paging.h"

#include <algorithm>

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

std::optional<qint64> keyPagingTarget(PagingKey key, qint64 current, qint64 total, bool spread)
{
    if (total < 1 || (key != PagingKey::Next && key != PagingKey::Previous))
        return std::nullopt;
    const qint64 step = spread ? 2 : 1;
    const qint64 from = std::clamp<qint64>(current, 1, total);
    // The last spread shows pages total - 1 and total: nothing lies beyond it.
    if (spread && key == PagingKey::Next && from + 1 >= total)
        return std::nullopt;
    const qint64 target = std::clamp<qint64>(key == PagingKey::Next ? from + step : from - step, 1, total);
    if (target == current)
        return std::nullopt;
    return target;
}

} // namespace sorin
