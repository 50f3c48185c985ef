// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Sorin

// A horizontal page list read from right to left: item 0 sits at the right-hand end, offset 0
// shows it, and dragging the pages rightwards brings later items into view. After every scroll
// the list snaps to a whole item of `unit` width. Every item's place follows from its index
// (PageRange.itemX), and only the items near the view are made, so the places are exact in a book
// of any length.
Item {
    id: root

    property int count: 0
    property real unit: width
    property real sidePadding: 0
    property bool userScrolling: true
    /// Shows a scroll bar under the list, which tells where in the book the view is and drags it.
    property bool scrollBar: false
    /// Made for each item near the view, with its index as `itemIndex`; it places itself at
    /// itemX(itemIndex).
    property Component delegate
    required property ScrollController controller
    signal focusReported(int index)

    readonly property real maxOffset: snapping.maxOffset(root.count, root.unit, list.width)
    readonly property real offset: root.controller.offsetFromViewX(list.contentX, maxOffset)

    /// Shows `target` at once (brought into the list's range). Computed from the list's inputs
    /// themselves: in the event that changed one of them, the bindings that follow it may not have
    /// run yet.
    function showOffset(target) {
        const view = snapping.extentWithin(root.count, root.unit, root.width - 2 * root.sidePadding)
        const max = snapping.maxOffset(root.count, root.unit, view)
        list.contentX = root.controller.viewXWithin(target, max)
        return root.controller.offsetFromViewX(list.contentX, max)
    }

    function jumpTo(target) {
        animation.stop()
        showOffset(target)
        snapping.jumped(offset)
    }

    onOffsetChanged: controller.setOffset(offset)

    // A new unit (the first page measured, a resized window) or a new book keeps the focused item
    // in view; a snap animation under way was heading for that item: it ends there at once.
    onUnitChanged: keepFocusedItem()
    // A book opened again with fewer pages may end before the focused item: the item shown in
    // its place is reported.
    onCountChanged: snapping.countChangedAt(keepFocusedItem())
    /// Gives the offset shown, NaN when the list is moving (it is left alone).
    function keepFocusedItem() {
        if (list.moving)
            return NaN
        animation.stop()
        return showOffset(snapping.reportedItemOffset(root.unit))
    }

    Connections {
        target: root.controller
        function onJumpRequested(target) { root.jumpTo(target) }
    }

    SnapController {
        id: snapping
        unit: root.unit
        count: root.count // qmllint disable type
        onFocusReported: index => root.focusReported(index)
        reducedMotion: PlatformServices.reducedMotion
        onAnimationRequested: target => {
            animation.to = root.controller.viewXWithin(target, root.maxOffset)
            animation.restart()
        }
        onMoveRequested: target => {
            animation.stop()
            root.showOffset(target)
        }
    }

    // The starting flag ends with the first drawn frame.
    Connections {
        target: root.Window.window
        enabled: snapping.starting
        function onFrameSwapped() { snapping.frameDrawn() }
    }

    PageRange {
        id: range
        view: list
        count: root.count // qmllint disable type
        unit: root.unit
        viewWidth: list.width
        offset: root.offset
    }

    Flickable {
        id: list
        objectName: "pageList"
        // Reversed: the list starts at the right, so a short list leaves the left-hand side empty.
        x: root.width - root.sidePadding - width
        width: snapping.extentWithin(root.count, root.unit, root.width - 2 * root.sidePadding)
        height: root.height
        contentWidth: range.contentWidth(root.count, root.unit)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        interactive: root.userScrolling
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: animation.stop()
        // A new extent makes the Flickable bring its position back within bounds, rounded to a
        // whole pixel (for a new width, after this signal): the focused item is put back exactly.
        onWidthChanged: {
            root.keepFocusedItem()
            // Qt 6.4's qmllint takes Qt.callLater for a property, not the method it is.
            Qt.callLater(root.keepFocusedItem) // qmllint disable type
        }
        onContentWidthChanged: root.keepFocusedItem()
        onMovementEnded: snapping.scrollEnded(root.offset)
        // Let go, the bar leaves the list where a drag of the pages would: it snaps to a page.
        ScrollBar.horizontal: ScrollBar {
            objectName: "pageScrollBar"
            visible: root.scrollBar
            onPressedChanged: snapping.scrollBarPressed(pressed, root.offset)
        }

        Repeater {
            model: range
            delegate: root.delegate
        }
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

    function tapped(index) { snapping.itemTapped(index, root.offset) }
    /// The left edge of item `index` in the list's content.
    function itemX(index) { return range.itemX(index, root.count, root.unit) }
}
