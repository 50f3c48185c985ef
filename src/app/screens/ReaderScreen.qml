// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// What both reader screens share: top bar, strip, bottom bar with the navigation bar, close action.
Page {
    id: screen
    objectName: "readerScreen"

    /// The book shown; the screen may be made before one is picked, with an empty path.
    required property ReaderBook book
    readonly property string path: book.path
    readonly property string name: book.name
    property bool spread: false
    property bool wheelPaging: false
    signal openFailed()

    readonly property alias viewState: viewState
    readonly property alias strip: strip

    PdfViewState {
        id: viewState
        itemExtent: strip.display.itemExtent
        windowWidth: screen.Window.width
        windowHeight: screen.Window.height
        spread: screen.spread
    }

    /// Goes to page `page` (a decimal page number), as the go-to-page dialog does.
    function goToPage(page) { viewState.goToPage(String(page)) }

    function closeReader() {
        viewState.close()
        StackView.view.pop()
    }
    /// The reader state is left as the close action leaves it, for a book that could not be read.
    function leaveFailedBook() { viewState.close() }

    // The reader takes the keyboard when it is shown; the dialogs' fields keep theirs while open.
    focus: true
    Component.onCompleted: book.attachDocument(strip.document)
    StackView.onActivated: forceActiveFocus()
    // Leaving, the bars go before the strip: what it measures then is not the reader's layout.
    StackView.onDeactivating: strip.measuring = false
    StackView.onActivating: strip.measuring = true
    Keys.onPressed: event => { event.accepted = viewState.pressKey(event.key, event.modifiers, event.isAutoRepeat) }
    // The frame that shows a turn made by a held key lets the key's next repeat through.
    Connections {
        target: screen.Window.window
        enabled: viewState.keyTurnWaiting
        function onFrameSwapped() { viewState.frameDrawn() }
    }

    background: Rectangle { color: Theme.cardColor }

    header: ReaderTopBar {
        title: screen.name
        onCloseRequested: screen.closeReader()
    }

    ReaderFocus {
        id: keyboard
        pages: body
    }

    WheelObserver {
        id: body
        objectName: "pages"
        anchors.fill: parent
        active: screen.wheelPaging
        // Holds the keyboard for the pages: the keys reach the screen's handler from here.
        focus: true
        // For screen readers the pages are one picture named as the indicator names them; the
        // name changes with every turn, which a screen reader says while the pages have the keys.
        Accessible.role: Accessible.Graphic
        Accessible.name: navigationBar.barState.pagesName
        Accessible.focusable: true
        onWheelMoved: (x, y, dy) => viewState.wheel(x, y, dy)

        PageStrip {
            id: strip
            anchors.fill: parent
            path: screen.path
            spread: screen.spread
            scrollController: viewState.scrollController
            scrollBar: screen.wheelPaging
            onOpenFailed: screen.openFailed()
        }
    }

    footer: ToolBar {
        height: 48
        padding: 0
        Material.elevation: Theme.barElevation
        Material.background: Theme.appBarBackground
        Material.foreground: Theme.appBarForeground
        AppNavigationBar {
            id: navigationBar
            anchors.fill: parent
            windowWidth: screen.Window.width
            onFirstPage: viewState.firstPage()
            onLastPage: viewState.lastPage()
            onGoToPage: page => viewState.goToPage(page)
            onControlUsed: control => keyboard.controlUsed(control)
            onDialogOpening: opener => keyboard.dialogOpening(opener)
            onDialogClosed: keyboard.dialogClosed()
        }
    }
}
