// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/paging/wheel_paging.h"

#include <QPointingDevice>
#include <QWheelEvent>

namespace sorin {

// Decides whether a wheel event turns the page, and which way. wheelPageTurn sets limits around
// the window's middle, shouldJump tests the pointer against them, and wheelDirection reads the
// sign of the delta.
bool shouldJump(double x, double y, double left, double top, double right, double bottom,
                double halfWidth, double halfHeight)
{
    return (x < halfWidth && x < left) || (x > halfWidth && x > right)
           || (y < halfHeight && y < top) || (y > halfHeight && y > bottom);
}

bool isMouseWheel(const QWheelEvent &event)
{
    const QPointingDevice *device = event.pointingDevice();
    // An event without a device passes this last test, so the phase and the delta decide alone.
    return event.phase() == Qt::NoScrollPhase && !event.angleDelta().isNull()
           && !(device && device->type() == QInputDevice::DeviceType::TouchPad);
}

PageTurn wheelDirection(double deltaY)
{
    return deltaY < 0 ? PageTurn::Back : PageTurn::Forward;
}

std::optional<PageTurn> wheelPageTurn(const WheelPagingInput &input)
{
    const double s = input.scaledPageWidth;
    const double halfWidth = input.windowWidth / 2;
    const double halfHeight = input.windowHeight / 2;
    // With W = 1000 and s = 300 the side limits are 208 and 808; while s is -1 they are 509 and
    // 507, so x = 499 or 508 already turns.
    if (!shouldJump(input.x, input.y, halfWidth - s + kWheelSideLimitShift, kWheelTopBand,
                    halfWidth + s + kWheelSideLimitShift,
                    input.windowHeight - kWheelBottomBandFromWindowBottom, halfWidth, halfHeight))
        return std::nullopt;
    return wheelDirection(input.dy);
}

} // namespace sorin
