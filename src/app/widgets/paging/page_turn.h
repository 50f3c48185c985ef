// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QtGlobal>

#include <optional>

namespace sorin {

/// Which way the reader turns: forward goes to later pages, which lie to the left.
enum class PageTurn { Back, Forward };

/// The page that one turn goes to from page `current` of `total`: one page in the strip, two in the
/// spread layout (the new right-hand page), kept within 1 .. total. None when the turn would stay
/// on `current`: at either end, forward from the last spread (whose right-hand page is total - 1),
/// and in a book without pages. The wheel and the keys turn through this one rule.
SORIN_APP_EXPORT std::optional<qint64> pageTurnTarget(PageTurn turn, qint64 current, qint64 total,
                                                      bool spread);

} // namespace sorin
