// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "providers/pdf_state.h"
#include "sorin_app_export.h"
#include "widgets/paging/page_turn.h"

#include <QtGlobal>

#include <optional>

class QWheelEvent;

namespace sorin {

/// The wheel turns the spread while the pointer is higher than this in the body...
inline constexpr double kWheelTopBand = 100.0;
/// ...or lower than the window height minus this.
inline constexpr double kWheelBottomBandFromWindowBottom = 200.0;
/// The side limits lie this far right of the spread's centre line W/2 +- s.
inline constexpr double kWheelSideLimitShift = 8.0;

/// Whether the pointer at (x, y) is outside the pages: left of both the window's middle and
/// `left`, right of both the middle and `right`, above both the middle and `top`, or below both the
/// middle and `bottom`. All comparisons are strict; a coordinate that is not a number makes its
/// clauses false.
SORIN_APP_EXPORT bool shouldJump(double x, double y, double left, double top, double right,
                                 double bottom, double halfWidth, double halfHeight);

/// Whether `event` comes from a mouse wheel, the only wheel that turns pages: it has no scroll
/// phase, a non-zero angle delta, and no touchpad sent it. A touchpad's two-finger scroll, its
/// momentum and its zero-delta begin and end events pan and zoom; they never turn pages.
SORIN_APP_EXPORT bool isMouseWheel(const QWheelEvent &event);

/// Back when the vertical delta is negative (scrolling up); forward otherwise, including 0 and NaN.
SORIN_APP_EXPORT PageTurn wheelDirection(double deltaY);

/// One mouse-wheel event over the reader's body and the page width it is judged against.
struct WheelPagingInput
{
    double x = 0; ///< pointer, from the body's (= window's) left edge
    double y = 0; ///< pointer, from the top of the body
    double dy = 0; ///< vertical scroll delta; negative scrolls up (back)
    double windowWidth = 0; ///< W
    double windowHeight = 0; ///< H, the whole window's height
    double scaledPageWidth = PdfState::unmeasuredWidth; ///< s, -1 while no page has been measured
};

/// The turn a wheel event asks for (wheelDirection of its delta), or none while the pointer is
/// over the pages (shouldJump with the limits W/2 - s + 8, 100, W/2 + s + 8, H - 200). Where the
/// turn lands, and whether it moves at all, is pageTurnTarget's, as for the keys.
SORIN_APP_EXPORT std::optional<PageTurn> wheelPageTurn(const WheelPagingInput &input);

} // namespace sorin
