// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/zoom/transform_controller.h"

#include "providers/pdf_state.h"
#include "timing_trace.h"

#include <algorithm>
#include <cmath>

namespace sorin {

// Computes the zoom transforms of a page strip and holds the current one while wheel, pinch, drag,
// pan and double tap input changes it. The free functions take a matrix and return a new one;
// wheel and stepwise pinch zooms go through zoomedAbout() into pinched(), which limits the scale
// first and the translation after it. TransformController stores each new matrix through apply(),
// which also emits the signals. A gesture is computed from the matrix saved at its start, not from
// its previous update, while setMatrix() and double taps bypass the limits.
double clampZoomScale(double scale)
{
    return std::clamp(scale, kMinimumZoomScale, kMaximumZoomScale);
}

double transformScale(const QMatrix4x4 &transform)
{
    double largest = 0;
    // Takes the length of each axis column, so a rotation would not alter the result. An all-zero
    // matrix gives 0, which pinched() has to reject before dividing.
    for (int axis = 0; axis < 3; ++axis)
        largest = std::max(largest, double(transform.column(axis).toVector3D().length()));
    return largest;
}

QPointF transformTranslation(const QMatrix4x4 &transform)
{
    return {transform(0, 3), transform(1, 3)};
}

QMatrix4x4 zoomTransform(double scale, QPointF translation)
{
    const auto s = float(scale);
    // The constructor takes its values row by row, which puts the translation in column 3, where
    // transformTranslation() reads it.
    return QMatrix4x4(s, 0, 0, float(translation.x()), 0, s, 0, float(translation.y()), 0, 0, s, 0,
                      0, 0, 0, 1);
}

bool isIdentityTransform(const QMatrix4x4 &transform)
{
    // The comparison is exact: scale 1 with any leftover translation is not the identity, so a
    // double tap then resets instead of zooming in.
    const QMatrix4x4 identity;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (transform(row, column) != identity(row, column))
                return false;
        }
    }
    return true;
}

namespace {

// The translation of a content of size `extent` scaled by `scale` that still covers the extent.
double coveringTranslation(double translation, double scale, double extent)
{
    // At scale 2 and extent 300 the lowest translation is -300, so 50 becomes 0 and -400 becomes
    // -300. Below scale 1 this bound turns positive and wins over 0; std::clamp would not allow
    // bounds reversed like that.
    const double lowest = extent - scale * extent;
    return std::max(std::min(translation, 0.0), lowest);
}

} // namespace

QMatrix4x4 keptCoveringViewport(const QMatrix4x4 &transform, QSizeF viewport)
{
    const double scale = transformScale(transform);
    const QPointF translation = transformTranslation(transform);
    QMatrix4x4 kept = transform;
    kept(0, 3) = float(coveringTranslation(translation.x(), scale, viewport.width()));
    kept(1, 3) = float(coveringTranslation(translation.y(), scale, viewport.height()));
    return kept;
}

QMatrix4x4 zoomedAbout(const QMatrix4x4 &transform, QPointF focal, double factor, QSizeF viewport)
{
    // The negated test also catches NaN. pinched() would treat such a factor as 1 and still apply
    // the limits, so the transform could change.
    if (!(factor > 0))
        return transform;
    return pinched(transform, focal, focal, factor, viewport);
}

double wheelScrollDistance(double angleDeltaY, double pixelDeltaY)
{
    // Qt's deltas are positive when scrolling up, hence the minus signs. An angle delta of -120
    // without a pixel delta gives a distance of 50.
    if (pixelDeltaY != 0)
        return -pixelDeltaY;
    return -angleDeltaY / 120.0 * kPixelsPerWheelNotch;
}

double wheelZoomFactor(double deltaY)
{
    // One notch down (50) gives about 0.78 and one notch up about 1.28; their product is 1, so
    // opposite notches cancel out unless a limit cuts one short.
    return std::exp(-deltaY / kWheelZoomDistance);
}

QMatrix4x4 wheelZoomed(const QMatrix4x4 &transform, QPointF pointer, double deltaY, QSizeF viewport)
{
    return zoomedAbout(transform, pointer, wheelZoomFactor(deltaY), viewport);
}

QMatrix4x4 pinched(const QMatrix4x4 &start, QPointF startCentroid, QPointF centroid,
                   double scaleSinceStart, QSizeF viewport)
{
    const double startScale = transformScale(start);
    if (!(startScale > 0))
        return start;
    // The content point under the gesture's first centroid.
    const QPointF content = (startCentroid - transformTranslation(start)) / startScale;
    // The limit applies to the total scale: a start at 2 pinched by 3 gives 4, not 6. A factor
    // that is not positive keeps the start scale, brought within the limits.
    const double scale = scaleSinceStart > 0 ? clampZoomScale(startScale * scaleSinceStart)
                                             : clampZoomScale(startScale);
    // The translation uses the scale already limited, so the content point stays under the
    // centroid even at a limit. From the identity, a centroid moving from (100, 100) to (120, 100)
    // at scale 2 gives (120 - 200, 100 - 200) = (-80, -100), before the boundary is applied.
    return keptCoveringViewport(zoomTransform(scale, centroid - content * scale), viewport);
}

QMatrix4x4 panned(const QMatrix4x4 &transform, QPointF delta, QSizeF viewport)
{
    QMatrix4x4 moved = transform;
    moved(0, 3) = float(transform(0, 3) + delta.x());
    moved(1, 3) = float(transform(1, 3) + delta.y());
    return keptCoveringViewport(moved, viewport);
}

QMatrix4x4 doubleTapZoomTransform(QPointF position)
{
    return zoomTransform(kDoubleTapScale, -position);
}

QPointF doubleTapPagePoint(QPointF tapInPage, QSizeF pageSize)
{
    // A default QSizeF is -1 by -1; raising the extent to 0 keeps the clamp's bounds in order and
    // maps the tap to 0.
    const auto onto = [](double v, double extent) {
        return std::clamp(v, 0.0, std::max(extent, 0.0));
    };
    return {onto(tapInPage.x(), pageSize.width()), onto(tapInPage.y(), pageSize.height())};
}

DoubleTapOutcome doubleTapOutcome(const QMatrix4x4 &current, std::optional<QPointF> position,
                                  bool isZooming)
{
    // Tested before the position, so a double tap without a recorded position still resets a
    // zoomed strip.
    if (!isIdentityTransform(current)) {
        return {QMatrix4x4(), isZooming ? std::optional<bool>(false) : std::nullopt};
    }
    if (!position)
        return {};
    return {doubleTapZoomTransform(*position),
            isZooming ? std::nullopt : std::optional<bool>(true)};
}

TransformController::TransformController(QObject *parent) : QObject(parent) { }

void TransformController::setMatrix(const QMatrix4x4 &matrix)
{
    apply(matrix, true);
}

void TransformController::setSettled(bool settled)
{
    if (settled == m_settled)
        return;
    m_settled = settled;
    Q_EMIT settledChanged();
}

void TransformController::apply(const QMatrix4x4 &matrix, bool settled)
{
    setSettled(settled);
    bool same = true;
    // Must run before the assignment below, after which the two matrices would always match.
    for (int i = 0; i < 16 && same; ++i)
        same = matrix.constData()[i] == m_matrix.constData()[i];
    m_matrix = matrix;
    if (!same) {
        traceTiming("zoom set");
        Q_EMIT matrixChanged();
    }
}

void TransformController::wheelZoom(double x, double y, double deltaY, double viewportWidth,
                                    double viewportHeight)
{
    const QMatrix4x4 zoomed =
            wheelZoomed(m_matrix, {x, y}, deltaY, {viewportWidth, viewportHeight});
    const double scale = transformScale(zoomed);
    // The limits 1 and 4 are exact in float, so a clamped scale reads back equal to its limit and
    // these tests can hold.
    apply(zoomed, scale >= kMaximumZoomScale || scale <= kMinimumZoomScale);
}

void TransformController::pinch(double x, double y, double factor, double viewportWidth,
                                double viewportHeight)
{
    apply(zoomedAbout(m_matrix, {x, y}, factor, {viewportWidth, viewportHeight}), false);
}

void TransformController::beginGesture(double x, double y)
{
    m_gestureStart = m_matrix;
    m_gestureStartCentroid = {x, y};
    setSettled(false);
}

void TransformController::updateGesture(double x, double y, double scaleSinceStart,
                                        double viewportWidth, double viewportHeight)
{
    // Without a preceding beginGesture(), this point becomes the start centroid: the first update
    // can scale but does not drag.
    if (!m_gestureStart)
        beginGesture(x, y);
    apply(pinched(*m_gestureStart, m_gestureStartCentroid, {x, y}, scaleSinceStart,
                  {viewportWidth, viewportHeight}),
          false);
}

void TransformController::endGesture()
{
    // If the old start were kept, an update without a new beginGesture() would jump back to the
    // earlier gesture's matrix.
    m_gestureStart.reset();
    setSettled(true);
}

void TransformController::pan(double dx, double dy, double viewportWidth, double viewportHeight)
{
    apply(panned(m_matrix, {dx, dy}, {viewportWidth, viewportHeight}), false);
}

void TransformController::reset()
{
    setMatrix(QMatrix4x4());
}

void TransformController::doubleTap(std::optional<QPointF> position, PdfNotifier *notifier)
{
    const bool isZooming = notifier && notifier->value()->isZooming();
    const DoubleTapOutcome outcome = doubleTapOutcome(m_matrix, position, isZooming);
    if (!outcome.transform)
        return;
    // An empty publishZooming equals neither true nor false, so neither branch publishes anything
    // then.
    if (notifier && outcome.publishZooming == true)
        notifier->setIsZooming(true);
    setMatrix(*outcome.transform);
    if (notifier && outcome.publishZooming == false)
        notifier->setIsZooming(false);
}

} // namespace sorin
