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
    signal openFailed()

    readonly property alias document: loader
    readonly property alias display: displayState
    readonly property alias list: list

    PdfDisplayState {
        id: displayState
        spread: strip.spread
        windowWidth: strip.Window.width
        windowHeight: strip.Window.height
    }

    PdfDocumentLoader {
        id: loader
        path: strip.path
        focusPage: PdfStateProvider.currentPage
        onPageCountChanged: displayState.documentBuilt(pageCount)
        onFailed: message => {
            displayState.logOpenFailure(message)
            strip.openFailed()
        }
        Component.onCompleted: displayState.documentBuilt(0)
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

        delegate: Item {
            id: item
            required property int index
            readonly property int pageIndex: list.itemIndex(index)
            // Every item is one snapping unit wide, so that snap positions are exact; the page
            // sits at the item's right-hand end (in a spread, after its 16 px gap).
            width: list.unit
            height: ListView.view ? ListView.view.height : 0

            PdfPageView {
                id: pageView
                document: loader
                pageNumber: item.pageIndex + 1
            }
            PdfPageLayout {
                id: layout
                display: displayState
                pageSize: pageView.pageSize
            }
            PdfPage {
                anchors.right: parent.right
                anchors.rightMargin: strip.spread ? 0 : (parent.width - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                displaySize: layout.displaySize
                pageSize: pageView.pageSize
                pixelRatio: layout.pixelRatio
                document: loader
                pageNumber: item.pageIndex + 1
                transformController: displayState.transformController
            }
            TapHandler {
                onSingleTapped: list.tapped(item.pageIndex)
            }
        }
    }

    TapHandler {
        enabled: !strip.spread
        onDoubleTapped: eventPoint => displayState.doubleTapped(eventPoint.position)
    }
}
