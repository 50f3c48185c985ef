// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Sorin

// One page drawn at its fitted size inside a pan-and-zoom viewport. All pages of a strip share one
// transform, so zooming one page zooms them all alike.
Item {
    id: page

    property size displaySize
    property size pageSize
    property real pixelRatio: 1
    property PdfDocumentLoader document
    property int pageNumber: 1
    property TransformController transformController

    width: displaySize.width
    height: displaySize.height
    clip: true

    PdfTexture {
        id: texture
        objectName: "pageTexture"
        width: page.width
        height: page.height
        document: page.document
        pageNumber: page.pageNumber
        pageSize: page.pageSize
        pixelRatio: page.pixelRatio
        // The bitmap is the page's drawn size in device pixels, copied to the screen unzoomed and
        // scaled by a zoom; the zoom keeps it, so that zooming in renders no whole page anew.
        drawnAtItemSize: true
        // Settled, a zoom gets the part of the page in view rendered sharp at its size: at once
        // when nothing may move it further (a double tap, a gesture ended, a limit reached).
        zoom: page.transformController.matrix
        zoomSettled: page.transformController.settled
        transform: Matrix4x4 { matrix: page.transformController.matrix }
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse
        target: null
        onWheel: event => page.transformController.wheelEvent(point.position.x, point.position.y,
                                                              event.angleDelta.y, event.pixelDelta.y,
                                                              page.width, page.height)
    }
    WheelHandler {
        acceptedDevices: PointerDevice.TouchPad
        target: null
        onWheel: event => page.transformController.pan(event.pixelDelta.x, event.pixelDelta.y,
                                                       page.width, page.height)
    }
    // A pinch, and a drag on a zoomed page, move the content point under the first centroid with
    // the centroid: the controller keeps the transform the gesture started from.
    PinchHandler {
        target: null
        onActiveChanged: active ? page.transformController.beginGesture(centroid.position.x, centroid.position.y)
                                : page.transformController.endGesture()
        onActiveScaleChanged: if (active) page.transformController.updateGesture(
                                  centroid.position.x, centroid.position.y, activeScale, page.width, page.height)
        onCentroidChanged: if (active) page.transformController.updateGesture(
                               centroid.position.x, centroid.position.y, activeScale, page.width, page.height)
    }
    DragHandler {
        target: null
        enabled: page.transformController.scale > 1
        onActiveChanged: active ? page.transformController.beginGesture(centroid.pressPosition.x, centroid.pressPosition.y)
                                : page.transformController.endGesture()
        onTranslationChanged: if (active) page.transformController.updateGesture(
                                  centroid.position.x, centroid.position.y, 1, page.width, page.height)
    }
}
