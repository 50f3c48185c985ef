// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// The reader's navigation bar. The strip reads right to left, so the last page lies to the left:
// "Last Page" sits at the left end, "First Page" at the right end, and the page indicator between
// them opens the go-to-page dialog. The bar only asks: the reader screen moves the pages.
Item {
    id: bar

    signal firstPage()
    signal lastPage()
    // `page` is the accepted page number as decimal digits, so every 64-bit number arrives exactly.
    signal goToPage(string page)
    // Which control was used, and when the go-to-page dialog opens from one and closes again: the
    // reader screen decides where the keyboard goes (ReaderFocus).
    signal controlUsed(Item control)
    signal dialogOpening(Item opener)
    signal dialogClosed()

    // W: the window's width, not the bar's.
    property real windowWidth
    readonly property alias barState: navState
    readonly property alias goToPageDialog: goToPageDialog
    readonly property alias invalidPageDialog: invalidPageDialog

    implicitHeight: 48

    NavigationBarState {
        id: navState
        windowWidth: bar.windowWidth
    }

    // The theme's elevated button: a stadium in the theme's colours, darker while pressed.
    component ElevatedButton: Button {
        id: button
        property color shadowColor: Theme.elevatedButtonShadow
        property color textColor: Theme.elevatedButtonForeground
        Layout.fillHeight: true
        topInset: 4
        bottomInset: 4
        leftPadding: 16
        rightPadding: 24
        spacing: 8
        icon.width: 18
        icon.height: 18
        icon.color: Theme.elevatedButtonForeground
        // The theme's label font keeps the label as written: Material's buttons would capitalize it.
        font: Theme.labelLarge
        Material.foreground: textColor
        // Only Tab gives a button the keyboard: a click leaves it with the reader, whose keys
        // (Space among them) turn the pages.
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Item {
            implicitWidth: 64
            implicitHeight: 40
            Rectangle {
                objectName: "shadow"
                width: parent.width
                height: parent.height
                y: 1
                radius: height / 2
                color: button.shadowColor
                opacity: 0.3
            }
            Rectangle {
                objectName: "fill"
                anchors.fill: parent
                radius: height / 2
                color: Theme.elevatedButton.backgroundFor(button.down)
            }
            // Around the label and icon, not the whole width a button may stretch to (the
            // page indicator takes the middle of the bar).
            FocusRing {
                objectName: "focusRing"
                anchors.centerIn: parent
                width: Math.min(parent.width, button.implicitContentWidth + button.leftPadding + button.rightPadding)
                height: parent.height
                radius: height / 2
                control: button
                border.color: button.textColor
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ElevatedButton {
            objectName: "lastPageButton"
            icon.source: "qrc:/qt/qml/Sorin/icons/fast_rewind.svg"
            text: navState.lastPageLabel
            Accessible.name: L10n.lastPage
            onClicked: { bar.lastPage(); bar.controlUsed(this) }
        }
        ElevatedButton {
            objectName: "pageIndicator"
            Layout.fillWidth: true
            leftPadding: 24
            text: navState.indicatorText
            shadowColor: "transparent"
            textColor: navState.indicatorColor
            Accessible.name: navState.pagesName
            Accessible.description: L10n.goToPage
            onClicked: { bar.dialogOpening(this); goToPageDialog.open() }
        }
        ElevatedButton {
            objectName: "firstPageButton"
            icon.source: "qrc:/qt/qml/Sorin/icons/fast_forward.svg"
            text: navState.firstPageLabel
            Accessible.name: L10n.firstPage
            onClicked: { bar.firstPage(); bar.controlUsed(this) }
        }
    }

    GoToPageDialog {
        id: goToPageDialog
        barState: navState
        onGoToPage: page => bar.goToPage(page)
        onInvalidPage: invalidPageDialog.open()
        onClosed: bar.dialogClosed()
    }

    InvalidPageDialog {
        id: invalidPageDialog
        barState: navState
        onClosed: goToPageDialog.focusField()
    }
}
