// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// The home screen: one full-window button that opens the file dialog for PDF files. (MyHomePage is
// the project's name for it; in Qt terms it is the navigator's initial page.)
Page {
    id: page

    signal openReader(string path, string name, bool spread)
    /// A book is opening or open: no pick starts meanwhile.
    property bool readerBusy: false
    readonly property alias state: homeState
    readonly property alias messageBar: messageBar

    MyHomePageState {
        id: homeState
        width: page.width
        height: page.height
        readerBusy: page.readerBusy
        onOpenReader: (path, name, spread) => page.openReader(path, name, spread)
        onShowMessage: text => messageBar.show(text)
    }

    // The second click of a double-click that closed the reader lands here: it is not a tap.
    StrayClickGuard {
        id: strayClicks
        window: page.Window.window
    }
    StackView.onActivated: strayClicks.active = true
    StackView.onDeactivating: strayClicks.active = false

    // The screen holds the keyboard until Tab hands it to the button, which then shows its ring:
    // the keys that press the button work either way.
    focus: true
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    Button {
        id: button
        objectName: "chooseButton"
        anchors.fill: parent
        topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
        padding: 0
        Accessible.name: L10n.tapToChoosePdf
        background: Rectangle {
            radius: 0
            color: Theme.elevatedButton.backgroundFor(button.down)
            FocusRing {
                objectName: "focusRing"
                anchors.fill: parent
                anchors.margins: 6
                radius: 12
                control: button
                border.color: Theme.elevatedButtonForeground
            }
        }
        // Tab gives it the focus and its ring; Enter and Return press it as Space and a click do.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: homeState.pickFiles()

        contentItem: HomeContent { home: homeState }
    }

    MessageBar {
        id: messageBar
        objectName: "messageBar"
        duration: homeState.messageDuration
    }
}
