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

    readonly property real maxOffset: snapping.maxOffset(root.count, root.unit, list.width)
    readonly property real offset: root.controller.offsetFromViewX(list.contentX - list.originX, maxOffset)
    readonly property alias listView: list

    function jumpTo(target) {
        animation.stop()
        // The items are laid out for the current unit first: a unit that changed in this same
        // event (the first page measured) would otherwise leave the content's origin stale.
        list.forceLayout()
        list.contentX = list.originX + root.controller.viewXFromOffset(
                    root.controller.clampOffset(target, maxOffset), maxOffset)
        snapping.scrollEnded(offset)
    }

    onOffsetChanged: controller.setOffset(offset)

    // A new unit (the first page measured, a resized window) keeps the focused item in view.
    onUnitChanged: Qt.callLater(keepFocusedItem)
    // A snap animation under way was heading for that item: it ends there at once.
    function keepFocusedItem() {
        if (list.moving)
            return
        animation.stop()
        list.forceLayout()
        list.contentX = list.originX + root.controller.viewXFromOffset(
                    Math.max(0, snapping.lastReportedIndex) * root.unit, root.maxOffset)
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
            animation.to = list.originX + root.controller.viewXFromOffset(
                        root.controller.clampOffset(target, root.maxOffset), root.maxOffset)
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
        // Reversed: the list starts at the right, so a short list leaves the left-hand side empty.
        x: root.width - root.sidePadding - width
        width: snapping.extentWithin(root.count, root.unit, root.width - 2 * root.sidePadding)
        height: root.height
        orientation: ListView.Horizontal
        // Item 0 comes last, at the right-hand end: see itemIndex().
        clip: true
        interactive: root.userScrolling
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: false
        cacheBuffer: root.unit * 2
        model: root.count
        delegate: root.delegate
        onMovementStarted: animation.stop()
        onWidthChanged: Qt.callLater(root.keepFocusedItem)
        // A new book starts at its first page, the list's end: placed there before the list lays
        // out its items, it does not make those at the book's far end on the way.
        onCountChanged: {
            positionViewAtEnd()
            Qt.callLater(root.keepFocusedItem)
        }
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
    /// The item shown by the list's delegate number `viewIndex` (the list lays items out reversed).
    function itemIndex(viewIndex) { return root.count - 1 - viewIndex }
}
