// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Sorin

// A page strip: opens the document, lays its pages out in the snapping list and reports the page
// count, the focused page and the measured layout to the reader state. `spread` makes it the
// two-page strip of the desktop layout (each page with a 16 px gap at its left, no double tap).
Item {
    id: strip

    required property string path
    required property ScrollController scrollController
    property bool spread: false
    /// A scroll bar under the pages, tied to the list.
    property alias scrollBar: list.scrollBar
    /// Whether the pages' fitted sizes go to the reader state (not while the reader leaves).
    property bool measuring: true
    signal openFailed()

    readonly property alias document: loader
    readonly property alias display: displayState
    readonly property alias list: list

    PdfDisplayState {
        id: displayState
        spread: strip.spread
        windowWidth: strip.Window.width
        windowHeight: strip.Window.height
        stripHeight: strip.height
        measuring: strip.measuring
    }

    PdfDocumentLoader {
        id: loader
        path: strip.path
        // Qt 6.4's qmllint knows no 64-bit integer (qint64 properties): run-time types are right.
        focusPage: PdfStateProvider.currentPage // qmllint disable type
        onPageCountChanged: displayState.pageCountKnown(pageCount)
        onFailed: message => {
            displayState.logOpenFailure(message)
            strip.openFailed()
        }
        Component.onCompleted: displayState.pageCountKnown(0)
    }

    SnappingListView {
        id: list
        anchors.fill: parent
        count: loader.pageCount
        unit: displayState.itemExtent
        sidePadding: PdfStateProvider.horizontalPadding
        userScrolling: strip.spread || !PdfStateProvider.isZooming
        controller: strip.scrollController
        onFocusReported: index => PdfStateProvider.setCurrentPage(index + 1)

        // The delegate is made in this file's context, so it sees the strip's ids; Qt 6.4's qmllint
        // cannot know that of a component with required properties (later Qts say so with
        // `pragma ComponentBehavior: Bound`).
        // qmllint disable unqualified
        delegate: Item {
            id: item
            required property int itemIndex
            // Every item is one snapping unit wide, so that snap positions are exact; the page
            // sits in it where its layout puts it.
            x: list.itemX(itemIndex)
            width: list.unit
            height: list.height

            PdfPageView {
                id: pageView
                document: loader
                pageNumber: item.itemIndex + 1
            }
            PdfPageLayout {
                id: layout
                display: displayState
                pageSize: pageView.pageSize
                pageNumber: item.itemIndex + 1 // qmllint disable type
                page: pdfPage
            }
            PdfPage {
                id: pdfPage
                x: layout.pageRect.x
                y: layout.pageRect.y
                displaySize: layout.displaySize
                pageSize: pageView.pageSize
                pixelRatio: layout.pixelRatio
                document: loader
                pageNumber: item.itemIndex + 1
                transformController: displayState.transformController
            }
            TapHandler {
                onSingleTapped: list.tapped(item.itemIndex)
            }
        }
        // qmllint enable unqualified
    }

    TapHandler {
        enabled: !strip.spread
        onDoubleTapped: eventPoint => displayState.doubleTapped(eventPoint.position)
    }
}
