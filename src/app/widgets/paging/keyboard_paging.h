// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <qnamespace.h>

namespace sorin {

/// What a key does in the reader: right-to-left, so the next page lies to the left.
enum class PagingKey { None, Next, Previous, First, Last };

/// Left, Page Down and Space turn to the next page; Right and Page Up to the previous one; Home and
/// End to the first and last page. Keys held with Shift, Control, Alt or Meta do nothing.
SORIN_APP_EXPORT PagingKey pagingKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace sorin
