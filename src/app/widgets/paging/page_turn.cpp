// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/paging/page_turn.h"

#include <algorithm>

namespace sorin {

std::optional<qint64> pageTurnTarget(PageTurn turn, qint64 current, qint64 total, bool spread)
{
    if (total < 1)
        return std::nullopt;
    const qint64 step = spread ? 2 : 1;
    const qint64 from = std::clamp<qint64>(current, 1, total);
    // The last spread shows pages total - 1 and total: nothing lies beyond it.
    if (spread && turn == PageTurn::Forward && from + 1 >= total)
        return std::nullopt;
    const qint64 target =
            std::clamp<qint64>(turn == PageTurn::Forward ? from + step : from - step, 1, total);
    if (target == current)
        return std::nullopt;
    return target;
}

} // namespace sorin
