#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <optional>

namespace sorin {

/// What a key does in the reader: right-to-left, so the next page lies to the left.
enum class PagingKey { None, Next, Previous, First, Last };

/// Left, Page Down and Space turn to the next page; Right and Page Up to the previous one; Home and
/// End to the first and last page. Keys held with Shift, Control, Alt or Meta do nothing.
PagingKey pagingKey(int key, Qt::KeyboardModifiers modifiers);

/// The page that Next or Previous turns to from page `current` of `total`: one page in the strip,
/// two in the spread layout (the new right-hand page), kept within 1 .. total. None when the move
/// would stay on `current` (at either end, or forward from the last spread, whose right-hand page is
/// total - 1), and for First, Last and None, which have their own actions.
std::optional<qint64> keyPagingTarget(PagingKey key, qint64 current, qint64 total, bool spread);

} // namespace sorin
