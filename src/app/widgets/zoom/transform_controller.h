// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorin {

class PdfNotifier;

// The zoom transforms of a page strip scale x, y and z alike and translate in the plane:
// diag(s, s, s, 1) with the translation column (tx, ty, 0). The viewport lays its content out at
// its own size, so the content spans (tx, ty) to (tx + s vw, ty + s vh) on screen.

/// Limits of the total scale that the user's gestures reach.
inline constexpr double kMinimumZoomScale = 1.0;
inline constexpr double kMaximumZoomScale = 4.0;
/// A mouse wheel scales by e^(-dy / 200) for a vertical scroll distance dy.
inline constexpr double kWheelZoomDistance = 200.0;
/// The double tap zooms to this scale.
inline constexpr double kDoubleTapScale = 2.0;

SORIN_APP_EXPORT double clampZoomScale(double scale);
/// The largest scale of the transform's three axes.
SORIN_APP_EXPORT double transformScale(const QMatrix4x4 &transform);
SORIN_APP_EXPORT QPointF transformTranslation(const QMatrix4x4 &transform);
/// diag(scale, scale, scale, 1) translated by `translation`.
SORIN_APP_EXPORT QMatrix4x4 zoomTransform(double scale, QPointF translation);
/// Whether all 16 entries equal those of the identity matrix.
SORIN_APP_EXPORT bool isIdentityTransform(const QMatrix4x4 &transform);

/// The transform moved so that the content still covers the whole viewport (boundary margin 0):
/// the translation is held within [vw - s vw, 0] x [vh - s vh, 0].
SORIN_APP_EXPORT QMatrix4x4 keptCoveringViewport(const QMatrix4x4 &transform, QSizeF viewport);

/// The transform scaled by `factor` about the viewport point `focal` (which keeps its place unless
/// the boundary moves it), with the total scale held within 1 .. 4. A factor that is not a
/// positive number changes nothing.
SORIN_APP_EXPORT QMatrix4x4 zoomedAbout(const QMatrix4x4 &transform, QPointF focal, double factor,
                                        QSizeF viewport);

/// e^(-dy / 200).
SORIN_APP_EXPORT double wheelZoomFactor(double deltaY);

/// The logical pixels that one mouse-wheel notch (120 eighths of a degree) scrolls.
inline constexpr double kPixelsPerWheelNotch = 50;
/// A wheel event's vertical scroll distance in logical pixels, positive when scrolling down
/// (towards the user): the pixel delta where the device gives one, else the angle delta.
SORIN_APP_EXPORT double wheelScrollDistance(double angleDeltaY, double pixelDeltaY);
/// A mouse-wheel zoom about `pointer`.
SORIN_APP_EXPORT QMatrix4x4 wheelZoomed(const QMatrix4x4 &transform, QPointF pointer, double deltaY,
                                        QSizeF viewport);

/// A pinch (or a one-finger drag, with scale 1) from `start`: the content point that was under
/// `startCentroid` follows the centroid to `centroid`, scaled by `scaleSinceStart` within 1 .. 4.
SORIN_APP_EXPORT QMatrix4x4 pinched(const QMatrix4x4 &start, QPointF startCentroid,
                                    QPointF centroid, double scaleSinceStart, QSizeF viewport);

/// The transform moved by `delta` viewport pixels, within the boundary.
SORIN_APP_EXPORT QMatrix4x4 panned(const QMatrix4x4 &transform, QPointF delta, QSizeF viewport);

/// The double tap's zoom about the tapped point (x, y): diag(2, 2, 2, 1) translated by (-x, -y, 0),
/// which keeps the page point (x, y) in place. It is shown as set, outside the boundary if need be.
SORIN_APP_EXPORT QMatrix4x4 doubleTapZoomTransform(QPointF position);

/// The page point a double tap zooms about: the tap in the page's own coordinates (the viewport
/// the transform applies in), brought onto the page of `pageSize` when the tap fell beside it, so
/// that the point under the pointer stays there and the zoomed page covers its box.
SORIN_APP_EXPORT QPointF doubleTapPagePoint(QPointF tapInPage, QSizeF pageSize);

/// What a double tap on a strip does.
struct DoubleTapOutcome
{
    /// The new transform; none when nothing happens.
    std::optional<QMatrix4x4> transform;
    /// The zoom flag to publish: true before the transform is set, false after it is.
    std::optional<bool> publishZooming;
};

/// On an unzoomed strip with a recorded position, zoom in (publishing the flag unless it is
/// already true); on any other transform return to the identity (publishing false only if the flag
/// is true, so a double tap after a pinch publishes nothing).
SORIN_APP_EXPORT DoubleTapOutcome doubleTapOutcome(const QMatrix4x4 &current,
                                                   std::optional<QPointF> position, bool isZooming);

/// The zoom transform shared by all pages of a strip, with the user's gestures on it.
class SORIN_APP_EXPORT TransformController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QMatrix4x4 matrix READ matrix WRITE setMatrix NOTIFY matrixChanged FINAL)
    Q_PROPERTY(double scale READ scale NOTIFY matrixChanged FINAL)
    Q_PROPERTY(bool isIdentity READ isIdentity NOTIFY matrixChanged FINAL)
    /// Whether the transform stays as it is until the user acts again: it was set at once (a
    /// double tap, a reset, from outside), a drag or pinch ended, or a wheel zoom reached a scale
    /// limit, where further notches that way change nothing. False while a gesture, a wheel zoom
    /// short of a limit or trackpad panning may still be moving it.
    Q_PROPERTY(bool settled READ isSettled NOTIFY settledChanged FINAL)
public:
    explicit TransformController(QObject *parent = nullptr);

    QMatrix4x4 matrix() const { return m_matrix; }
    /// Sets the transform as given (no limits); notifies only when an entry changes.
    void setMatrix(const QMatrix4x4 &matrix);
    double scale() const { return transformScale(m_matrix); }
    bool isIdentity() const { return isIdentityTransform(m_matrix); }
    bool isSettled() const { return m_settled; }

    /// Zooms by a mouse wheel's vertical distance `deltaY` about the viewport point (x, y).
    Q_INVOKABLE void wheelZoom(double x, double y, double deltaY, double viewportWidth,
                               double viewportHeight);
    /// The same for a wheel event as Qt reports it (angle and pixel deltas).
    Q_INVOKABLE void wheelEvent(double x, double y, double angleDeltaY, double pixelDeltaY,
                                double viewportWidth, double viewportHeight)
    {
        wheelZoom(x, y, wheelScrollDistance(angleDeltaY, pixelDeltaY), viewportWidth,
                  viewportHeight);
    }
    /// Scales by `factor` about the viewport point (x, y), within 1 .. 4 and the boundary: one step
    /// of a pinch given as the change since its previous step.
    Q_INVOKABLE void pinch(double x, double y, double factor, double viewportWidth,
                           double viewportHeight);
    /// A pinch or drag starts with its centroid at the viewport point (x, y).
    Q_INVOKABLE void beginGesture(double x, double y);
    /// The gesture's centroid is at (x, y), scaled by `scaleSinceStart` since it began.
    Q_INVOKABLE void updateGesture(double x, double y, double scaleSinceStart, double viewportWidth,
                                   double viewportHeight);
    Q_INVOKABLE void endGesture();
    /// Moves the content by (dx, dy) viewport pixels (trackpad scrolling), within the boundary.
    Q_INVOKABLE void pan(double dx, double dy, double viewportWidth, double viewportHeight);
    Q_INVOKABLE void reset();
    /// The double tap with the position recorded for it (if any), in the coordinates of the page
    /// the transform applies to (PdfDisplayState::doubleTapped maps the tap there); publishes the
    /// zoom flag to `notifier` if given.
    void doubleTap(std::optional<QPointF> position, PdfNotifier *notifier);

Q_SIGNALS:
    void matrixChanged();
    void settledChanged();

private:
    /// Sets the transform, and first whether it is settled, so that both read alike in either
    /// signal.
    void apply(const QMatrix4x4 &matrix, bool settled);
    void setSettled(bool settled);

    QMatrix4x4 m_matrix;
    bool m_settled = true;
    std::optional<QMatrix4x4> m_gestureStart;
    QPointF m_gestureStartCentroid;
};

} // namespace sorin
