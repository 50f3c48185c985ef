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
    PinchHandler {
        id: pinch
        target: null
        property real lastScale: 1
        onActiveChanged: lastScale = 1
        onActiveScaleChanged: {
            page.transformController.pinch(centroid.position.x, centroid.position.y,
                                           activeScale / lastScale, page.width, page.height)
            lastScale = activeScale
        }
    }
    DragHandler {
        target: null
        enabled: page.transformController.scale > 1
        property point last
        onActiveChanged: last = Qt.point(0, 0)
        onTranslationChanged: {
            page.transformController.pan(translation.x - last.x, translation.y - last.y, page.width, page.height)
            last = Qt.point(translation.x, translation.y)
        }
    }
}
