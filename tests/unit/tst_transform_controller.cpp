// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/pdf_state.h"
#include "providers/pdf_state_provider.h"
#include "widgets/zoom/transform_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

using namespace sorin;
using namespace Qt::StringLiterals;

namespace {

// The centre is (200, 300). At scale s the content covers this viewport while the x translation
// stays within 400 - 400s to 0 and the y translation within 600 - 600s to 0; at 2x that is -400 to
// 0 and -600 to 0.
const QSizeF kViewport(400, 600);

// A content point p appears at scale * p plus the translation, in viewport coordinates.
struct Zoom
{
    double scale;
    double tx;
    double ty;
};

// A failed check returns from this helper only, so the calling test goes on to its next statement
// although the failure has been recorded.
void compareZoom(const QMatrix4x4 &m, const Zoom &expected)
{
    // The matrix stores floats while the expected values are doubles, hence the tolerances. A NaN
    // fails too, because any comparison with it is false.
    QVERIFY2(qAbs(transformScale(m) - expected.scale) < 1e-4,
             qPrintable(QString::number(transformScale(m))));
    // Entries are addressed as (row, column), and column 3 holds the translation.
    QVERIFY2(qAbs(m(0, 3) - expected.tx) < 1e-3, qPrintable(QString::number(m(0, 3))));
    QVERIFY2(qAbs(m(1, 3) - expected.ty) < 1e-3, qPrintable(QString::number(m(1, 3))));
    // Zoom transforms never rotate, skew or move in depth.
    QCOMPARE(m(0, 1), 0.0f);
    QCOMPARE(m(1, 0), 0.0f);
    QCOMPARE(m(2, 3), 0.0f);
    QCOMPARE(m(3, 3), 1.0f);
}

} // namespace

/// The zoom transform of a strip's pages: limits, boundary, wheel, pinch, pan and double tap.
class TestTransformController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wheel_data()
    {
        QTest::addColumn<double>("startScale");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("scale");
        // The factor is exp(-dy / 200), so a dy of -100 gives about 1.65. Negative dy zooms in.
        QTest::newRow("up 100 at 1") << 1.0 << -100.0 << std::exp(0.5);
        QTest::newRow("down 100 at 1 stays 1") << 1.0 << 100.0 << 1.0;
        QTest::newRow("down 100 at 3") << 3.0 << 100.0 << 3 * std::exp(-0.5);
        // exp(5) is about 148, far past the limit of 4. The infinite row ends at the same limit.
        QTest::newRow("up a lot stops at 4") << 1.0 << -1000.0 << 4.0;
        QTest::newRow("no distance") << 2.0 << 0.0 << 2.0;
        // A NaN distance has no direction to clamp towards, so the old scale of 2 must survive.
        QTest::newRow("not a number changes nothing") << 2.0 << qQNaN() << 2.0;
        QTest::newRow("infinitely up") << 1.0 << -qInf() << 4.0;
    }
    void wheel()
    {
        QFETCH(double, startScale);
        QFETCH(double, dy);
        QFETCH(double, scale);
        // Start centred so the boundary does not interfere with the focal point.
        const double t = (1 - startScale) * 200;
        // For a start scale of 3 the translation is (-400, -600), and the centre stays put: 3 *
        // 200 - 400 = 200. Zooming about that same centre gives the expected value by the same
        // formula with the new scale.
        const QMatrix4x4 start = zoomTransform(startScale, {t, (1 - startScale) * 300});
        const QMatrix4x4 zoomed = wheelZoomed(start, {200, 300}, dy, kViewport);
        compareZoom(zoomed, {scale, (1 - scale) * 200, (1 - scale) * 300});
    }

    void wheelKeepsThePointUnderThePointer()
    {
        // The translation comes to about (-65, -97), well inside the boundary, so no clamping
        // disturbs the point under the pointer.
        const QMatrix4x4 zoomed = wheelZoomed(QMatrix4x4(), {100, 150}, -100, kViewport);
        const QPointF under = zoomed.map(QPointF(100, 150));
        QVERIFY(qAbs(under.x() - 100) < 1e-3 && qAbs(under.y() - 150) < 1e-3);
    }

    void wheelNearTheCornerStaysInBounds()
    {
        // Zooming in about the bottom-right corner and then out about the top-left one: keeping
        // the top-left point in place would uncover the bottom and the right.
        const double e = std::exp(1.0);
        // A dy of -200 scales by e, about 2.72. Holding the bottom-right corner puts the
        // translation at about (-687, -1031), exactly on the lower limit.
        const QMatrix4x4 in = wheelZoomed(QMatrix4x4(), {400, 600}, -200, kViewport);
        compareZoom(in, {e, 400 - e * 400, 600 - e * 600});
        // Holding the top-left point would give an x translation of about -417 at scale 1.65, and
        // the content would end at 243 of 400. The boundary wins and moves it to about -260.
        const QMatrix4x4 out = wheelZoomed(in, {0, 0}, 100, kViewport);
        const double s = std::exp(0.5);
        compareZoom(out, {s, 400 - s * 400, 600 - s * 600});
    }

    void boundary_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        QTest::addColumn<double>("keptX");
        QTest::addColumn<double>("keptY");
        QTest::newRow("inside") << 2.0 << -100.0 << -300.0 << -100.0 << -300.0;
        QTest::newRow("uncovers left and top") << 2.0 << 50.0 << 10.0 << 0.0 << 0.0;
        // At 2x the lowest allowed translation is (-400, -600), so both values are pulled back to
        // it.
        QTest::newRow("uncovers right and bottom") << 2.0 << -500.0 << -700.0 << -400.0 << -600.0;
        // At scale 1 the allowed range shrinks to the single value 0 on both axes.
        QTest::newRow("unzoomed cannot move") << 1.0 << -30.0 << 30.0 << 0.0 << 0.0;
        // 400 - 4 * 400 = -1200 is the limit itself, and the limits belong to the allowed range.
        QTest::newRow("edges exactly") << 4.0 << -1200.0 << 0.0 << -1200.0 << 0.0;
    }
    void boundary()
    {
        QFETCH(double, scale);
        QFETCH(double, tx);
        QFETCH(double, ty);
        QFETCH(double, keptX);
        QFETCH(double, keptY);
        compareZoom(keptCoveringViewport(zoomTransform(scale, {tx, ty}), kViewport),
                    {scale, keptX, keptY});
    }

    void pinch_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("scale");
        QTest::newRow("out to 3") << 1.5 << 3.0;
        QTest::newRow("in to 1.5") << 0.75 << 1.5;
        QTest::newRow("beyond 4 stops at 4") << 10.0 << 4.0;
        QTest::newRow("below 1 stops at 1") << 0.2 << 1.0;
        // With no usable factor the start scale of 2 stays as it is.
        QTest::newRow("not a number keeps the scale") << qQNaN() << 2.0;
    }
    void pinch()
    {
        QFETCH(double, factor);
        QFETCH(double, scale);
        // From 2x centred, about the viewport's centre: the factor multiplies the start scale.
        const QMatrix4x4 start = zoomTransform(2, {-200, -300});
        const QMatrix4x4 result = pinched(start, {200, 300}, {200, 300}, factor, kViewport);
        compareZoom(result, {scale, 200 - scale * 200, 300 - scale * 300});
    }

    void pinchCentroidMovingPans()
    {
        // Moving the fingers by (-50, 20) at factor 1 adds just that to the translation. In the
        // second case x would become -200 + 300 = 100, which uncovers the left edge, so it stops
        // at 0.
        const QMatrix4x4 start = zoomTransform(2, {-200, -300});
        // The content point under (200, 300) follows the fingers to (150, 320).
        compareZoom(pinched(start, {200, 300}, {150, 320}, 1, kViewport), {2, -250, -280});
        // ...but not beyond the boundary.
        compareZoom(pinched(start, {200, 300}, {500, 300}, 1, kViewport), {2, 0, -300});
    }

    void panWithinBounds()
    {
        const QMatrix4x4 start = zoomTransform(2, {-200, -300});
        compareZoom(panned(start, {30, -40}, kViewport), {2, -170, -340});
        // Each axis is clamped by itself: 800 becomes 0 and -1300 becomes -600.
        compareZoom(panned(start, {1000, -1000}, kViewport), {2, 0, -600});
        compareZoom(panned(QMatrix4x4(), {30, 30}, kViewport), {1, 0, 0});
    }

    void panBringsAnOutsideTransformBack()
    {
        // A double tap near the right edge sets a transform outside the boundary; a pan clamps it.
        const QMatrix4x4 tapped = doubleTapZoomTransform({700, 100});
        // The tap yields a translation of (-700, -100). Even a pan by nothing applies the
        // boundary, which moves x to -400 and leaves y alone.
        compareZoom(panned(tapped, {0, 0}, kViewport), {2, -400, -100});
    }

    void doubleTapTransformIsExact()
    {
        const QMatrix4x4 m = doubleTapZoomTransform({100, 200});
        // The constructor takes its values row by row, while constData() exposes them column by
        // column. Reading both matrices through constData() keeps the entries lined up.
        const QMatrix4x4 expected(2, 0, 0, -100, 0, 2, 0, -200, 0, 0, 2, 0, 0, 0, 0, 1);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(m.constData()[i], expected.constData()[i]);
        QCOMPARE(m.map(QPointF(100, 200)), QPointF(100, 200)); // the tapped page point stays
        QCOMPARE(m.map(QPointF(0, 0)), QPointF(-100, -200));
    }

    void identity_data()
    {
        QTest::addColumn<QMatrix4x4>("matrix");
        QTest::addColumn<bool>("identity");
        QMatrix4x4 tiny;
        // The identity test has no tolerance: a shift of a millionth already counts as a
        // transform.
        tiny(0, 3) = 1e-6f;
        QMatrix4x4 depth;
        depth(3, 2) = 0.5f;
        QMatrix4x4 nan;
        nan(1, 1) = float(qQNaN());
        QMatrix4x4 built(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); // flagged general
        // Negative zero compares equal to zero, so it still counts as identity; a bitwise
        // comparison would reject it.
        QMatrix4x4 negativeZero(1, -0.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        QTest::newRow("default") << QMatrix4x4() << true;
        QTest::newRow("built entry by entry") << built << true;
        QTest::newRow("negative zero") << negativeZero << true;
        QTest::newRow("tiny translation") << tiny << false;
        QTest::newRow("perspective entry") << depth << false;
        QTest::newRow("not a number") << nan << false;
        QTest::newRow("zoomed back to scale 1 about a point") << zoomTransform(1, {0, 0}) << true;
    }
    void identity()
    {
        QFETCH(QMatrix4x4, matrix);
        QFETCH(bool, identity);
        QCOMPARE(isIdentityTransform(matrix), identity);
    }

    void doubleTapOutcomes()
    {
        const QMatrix4x4 zoomed = doubleTapZoomTransform({100, 200});
        const QMatrix4x4 pinchedIn = zoomTransform(1.5, {-10, -10});

        // The last argument is the zooming state as currently published. The outcome asks for a
        // new one only if it differs from that state, which is why the same tap with true, below,
        // publishes nothing.
        DoubleTapOutcome in = doubleTapOutcome(QMatrix4x4(), QPointF(100, 200), false);
        QVERIFY(in.transform && *in.transform == zoomed);
        QCOMPARE(in.publishZooming, std::optional<bool>(true));

        QCOMPARE(doubleTapOutcome(QMatrix4x4(), QPointF(100, 200), true).publishZooming,
                 std::nullopt);
        // Zooming in needs a point to zoom about. Without one nothing happens.
        QVERIFY(!doubleTapOutcome(QMatrix4x4(), std::nullopt, false).transform);

        // From any transform other than identity a double tap goes back to identity. The position
        // has no influence, and the pinched case below does without one.
        DoubleTapOutcome out = doubleTapOutcome(zoomed, QPointF(5, 5), true);
        QVERIFY(out.transform && isIdentityTransform(*out.transform));
        QCOMPARE(out.publishZooming, std::optional<bool>(false));

        DoubleTapOutcome afterPinch = doubleTapOutcome(pinchedIn, std::nullopt, false);
        QVERIFY(afterPinch.transform && isIdentityTransform(*afterPinch.transform));
        QCOMPARE(afterPinch.publishZooming, std::nullopt);
    }

    void controllerDoubleTapPublishesAroundTheTransform()
    {
        PdfNotifier holder;
        TransformController controller;
        // One list takes both kinds of events, so the test can check their order relative to each
        // other and not just that they occurred.
        QStringList events;
        auto sub = holder.listen([&](const PdfStateRef &record) {
            events << u"zooming %1 with %2"_s.arg(record->isZooming())
                              .arg(controller.isIdentity() ? u"identity"_s : u"zoom"_s);
        });
        connect(&controller, &TransformController::matrixChanged, this,
                [&] { events << u"matrix"_s; });

        controller.doubleTap(QPointF(100, 200), &holder);
        // Going in, the zooming state is published while the matrix is still identity. Going out,
        // the matrix is reset first and the state follows. Either way the state is already or
        // still true whenever listeners see the double-tap zoom.
        QCOMPARE(events, QStringList({u"zooming 1 with identity"_s, u"matrix"_s}));
        QVERIFY(holder.value()->isZooming());

        events.clear();
        controller.doubleTap(QPointF(100, 200), &holder);
        QCOMPARE(events, QStringList({u"matrix"_s, u"zooming 0 with identity"_s}));

        events.clear();
        // A pinch changes the matrix without publishing a zooming state. The state is therefore
        // still false when the double tap resets the matrix, and there is nothing new to publish.
        controller.pinch(200, 300, 1.5, 400, 600);
        controller.doubleTap(std::nullopt, &holder);
        QCOMPARE(events, QStringList({u"matrix"_s, u"matrix"_s})); // nothing published
        QVERIFY(controller.isIdentity());
    }

    void controllerGesturesAndNotifications()
    {
        TransformController controller;
        QSignalSpy changed(&controller, &TransformController::matrixChanged);
        // Neither this call nor the pan can move an unzoomed page, and no signal may be sent for a
        // matrix that stays the same.
        controller.wheelZoom(200, 300, 100, 400, 600); // at scale 1 zooming out changes nothing
        controller.pan(20, 20, 400, 600);
        QCOMPARE(changed.size(), 0);

        controller.beginGesture(200, 300);
        controller.updateGesture(200, 300, 2, 400, 600);
        // The factor is relative to the start of the gesture, not to the previous update: the
        // result is 3, where multiplying the two factors would have given 6 and stopped at 4.
        controller.updateGesture(180, 300, 3, 400, 600);
        controller.endGesture();
        compareZoom(controller.matrix(), {3, 180 - 600.0, 300 - 900.0});
        // Two updates, two signals; beginning and ending the gesture emit none.
        QCOMPARE(changed.size(), 2);

        controller.wheelZoom(200, 300, -1000, 400, 600);
        QCOMPARE(controller.scale(), 4.0);
        controller.reset();
        QVERIFY(controller.isIdentity());
        // The wheel step and the reset add one signal each to the two from the gesture.
        QCOMPARE(changed.size(), 4);
    }

    // Whether the transform may still move without the user acting again: a page asks for its
    // sharp part at once only when it is settled. Each step is read as the change leaves it.
    void settledAfterEachChange_data()
    {
        // Both lists run in parallel: entry i of the second is the expected flag after step i, so
        // they must have the same length.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("settled");
        QTest::newRow("double tap in and out")
                << QStringList{u"tap"_s, u"tap"_s} << QList<bool>{true, true};
        // Two steps of 50 reach about 1.28 and 1.65. At the limit of 4 zooming in can go no
        // further, so the transform counts as settled.
        QTest::newRow("wheel short of 4x, then to it, then on")
                << QStringList{u"wheel in"_s, u"wheel in"_s, u"wheel in far"_s, u"wheel in"_s}
                << QList<bool>{false, false, true, true};
        // From 4 one step out gives about 3.1, from where the wheel may still go either way. Back
        // at 1 the lower limit settles it.
        QTest::newRow("wheel out from 4x, back to 1x")
                << QStringList{u"wheel in far"_s, u"wheel out"_s, u"wheel out far"_s}
                << QList<bool>{true, false, true};
        // Beginning a gesture unsettles the transform before the matrix has moved at all.
        QTest::newRow("pinch while it runs, and ended")
                << QStringList{u"begin"_s, u"update"_s, u"end"_s}
                << QList<bool>{false, false, true};
        // These single steps have no end call that could settle them, so the transform stays
        // unsettled until the reset.
        QTest::newRow("pinch steps, trackpad pan, reset")
                << QStringList{u"pinch"_s, u"pan"_s, u"reset"_s} << QList<bool>{false, false, true};
        QTest::newRow("wheel then double tap out")
                << QStringList{u"wheel in"_s, u"tap"_s} << QList<bool>{false, true};
    }

    void settledAfterEachChange()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, settled);
        TransformController controller;
        QVERIFY(controller.isSettled());
        // Empty means that no matrix signal arrived in the current step, which is the case for
        // begin and end.
        std::optional<bool> matrixSawSettled;
        connect(&controller, &TransformController::matrixChanged, this,
                [&] { matrixSawSettled = controller.isSettled(); });
        for (qsizetype i = 0; i < steps.size(); ++i) {
            // Cleared for each step, or a flag seen during an earlier one would be compared with
            // the present state.
            matrixSawSettled.reset();
            const QString &step = steps.at(i);
            // There is no holder here to publish a zooming state to, so only the matrix and the
            // settled flag are exercised. For wheel steps, the words out and far in the name
            // choose the sign and the distance.
            if (step == u"tap"_s)
                controller.doubleTap(QPointF(100, 100), nullptr);
            else if (step.startsWith(u"wheel"_s))
                controller.wheelZoom(200, 300,
                                     (step.contains(u"out"_s) ? 1 : -1)
                                             * (step.endsWith(u"far"_s) ? 1000 : 50),
                                     400, 600);
            else if (step == u"begin"_s)
                controller.beginGesture(200, 300);
            else if (step == u"update"_s)
                controller.updateGesture(200, 300, 2, 400, 600);
            else if (step == u"end"_s)
                controller.endGesture();
            else if (step == u"pinch"_s)
                controller.pinch(200, 300, 2, 400, 600);
            else if (step == u"pan"_s)
                controller.pan(-20, -20, 400, 600);
            else if (step == u"reset"_s)
                controller.reset();
            // The step's name is the failure message, since one row runs several steps.
            QVERIFY2(controller.isSettled() == settled.at(i), qPrintable(step));
            // Whoever follows the matrix reads the settled flag of the same change.
            if (matrixSawSettled)
                QCOMPARE(*matrixSawSettled, controller.isSettled());
        }
    }
};

// The moc output has to be included in this .cpp file, because the class with Q_OBJECT is declared
// here and not in a header.
QTEST_MAIN(TestTransformController)
#include "tst_transform_controller.moc"
