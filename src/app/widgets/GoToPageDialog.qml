import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// The go-to-page dialog: one digits-only field and Cancel | Go. While it is open it keeps the
// text-entry state (text and page count) of the bar build it was opened from.
Dialog {
    id: dialog

    required property NavigationBarState barState
    readonly property PageEntry entry: barState.openEntry

    signal goToPage(string page)
    signal invalidPage()

    function focusField() { field.forceActiveFocus() }

    objectName: "goToPageDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 400)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: dialog.barState.barrierColor }
    padding: 24
    topPadding: 16

    onAboutToShow: barState.openDialog()
    onOpened: field.forceActiveFocus()
    onClosed: barState.dialogClosed()

    background: Rectangle {
        color: Theme.cardColor
        radius: 28
    }

    header: Label {
        objectName: "goToPageTitle"
        padding: 24
        bottomPadding: 0
        text: L10n.goToPage
        font: Theme.bodyLarge
        color: Theme.bodyLargeColor
        wrapMode: Text.Wrap
    }

    contentItem: TextField {
        id: field
        objectName: "goToPageField"
        focus: true
        text: dialog.entry ? dialog.entry.text : ""
        onTextChanged: if (dialog.entry) dialog.entry.text = text
        validator: PageDigitsValidator {}
        inputMethodHints: Qt.ImhDigitsOnly
        placeholderText: dialog.entry ? dialog.entry.hint : ""
        placeholderTextColor: Theme.inputLabelColor
        font: Theme.inputLabelFont
        color: Theme.inputFillColor
        // The cursor takes the accent colour.
        Material.accent: dialog.barState.indicatorColor
        leftPadding: 0
        rightPadding: 0
        background: Item {
            implicitWidth: 120
            implicitHeight: 48
            Rectangle {
                objectName: "underline"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: dialog.barState.indicatorColor
            }
        }
        onAccepted: dialog.entry.submit()
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            Layout.bottomMargin: 16
            flat: true
            text: L10n.cancel
            Accessible.name: L10n.cancel
            // The label style as the theme gives it: Material's buttons would capitalize it.
            contentItem: Text {
                text: cancelButton.text
                font: Theme.labelLarge
                color: dialog.barState.cancelColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 40
                radius: height / 2
                color: "transparent"
                border.width: cancelButton.visualFocus ? 2 : 0
                border.color: dialog.barState.cancelColor
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.close()
        }
        Button {
            id: goButton
            objectName: "goButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            text: L10n.go
            Accessible.name: L10n.go
            // The label style as the theme gives it: Material's buttons would capitalize it.
            contentItem: Text {
                text: goButton.text
                font: Theme.labelLarge
                color: Theme.textButtonForeground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 40
                radius: height / 2
                color: Theme.textButtonBackground
                border.width: goButton.visualFocus ? 2 : 0
                border.color: Theme.textButtonForeground
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.entry.submit()
        }
    }

    Connections {
        target: dialog.entry
        function onGoToPage(page) { dialog.goToPage(page) }
        function onCloseRequested() { dialog.close() }
        function onInvalidPage() { dialog.invalidPage() }
    }
}
