import QtQuick
import Sorin

// A horizontal page list read from right to left: item 0 sits at the right-hand end, offset 0
// shows it, and dragging the pages rightwards brings later items into view. After every scroll
// the list snaps to a whole item of `unit` width.
Item {
    id: root

    property int count: 0
    property real unit: width
    property real sidePadding: 0
    property bool userScrolling: true
    property Component delegate
    required property ScrollController controller
    signal focusReported(int index)

    readonly property real offset: root.controller.offsetFromContentX(list.contentX, list.contentRight, list.width)
    readonly property real maxOffset: Math.max(0, list.contentWidth - list.width)
    readonly property alias listView: list

    function jumpTo(target) {
        animation.stop()
        list.contentX = root.controller.contentXFromOffset(root.controller.clampOffset(target, maxOffset),
                                                        list.contentRight, list.width)
        snapping.scrollEnded(offset)
    }

    onOffsetChanged: controller.setOffset(offset)

    // A new unit (the first page measured, a resized window) keeps the focused item in view.
    onUnitChanged: Qt.callLater(keepFocusedItem)
    function keepFocusedItem() {
        if (list.moving || animation.running)
            return
        list.forceLayout()
        list.contentX = root.controller.contentXFromOffset(
                    Math.max(0, snapping.lastReportedIndex) * root.unit, list.contentRight, list.width)
    }

    Connections {
        target: root.controller
        function onJumpRequested(target) { root.jumpTo(target) }
    }

    SnapController {
        id: snapping
        unit: root.unit
        count: root.count
        onFocusReported: index => root.focusReported(index)
        onAnimationRequested: target => {
            animation.to = root.controller.contentXFromOffset(root.controller.clampOffset(target, root.maxOffset),
                                                           list.contentRight, list.width)
            animation.restart()
        }
    }

    // The starting flag ends with the first drawn frame.
    Connections {
        target: root.Window.window
        enabled: snapping.starting
        function onFrameSwapped() { snapping.frameDrawn() }
    }

    ListView {
        id: list
        objectName: "pageList"
        // The right edge of item 0, which stays put while items are created and measured.
        readonly property real contentRight: originX + contentWidth
        // Reversed: the list starts at the right, so a short list leaves the left-hand side empty.
        x: root.width - root.sidePadding - width
        width: snapping.extentWithin(root.width - 2 * root.sidePadding)
        height: root.height
        orientation: ListView.Horizontal
        layoutDirection: Qt.RightToLeft
        clip: true
        interactive: root.userScrolling
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        cacheBuffer: root.unit * 2
        model: root.count
        delegate: root.delegate
        onMovementStarted: animation.stop()
        onWidthChanged: Qt.callLater(root.keepFocusedItem)
        onMovementEnded: snapping.scrollEnded(root.offset)
    }

    NumberAnimation {
        id: animation
        target: list
        property: "contentX"
        duration: 500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.25, 0.1, 0.25, 1.0, 1, 1]
        onFinished: snapping.scrollEnded(root.offset)
    }

    function tapped(index) { snapping.itemTapped(index) }
}
