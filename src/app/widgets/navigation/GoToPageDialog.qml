// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// The go-to-page dialog: one digits-only field and Cancel | Go. While it is open it keeps the
// text-entry state (text and page count) of the bar build it was opened from.
DialogFrame {
    id: dialog

    required property NavigationBarState barState
    readonly property PageEntry entry: barState.openEntry

    signal goToPage(string page)
    signal invalidPage()

    function focusField() { contentItem.forceActiveFocus() }

    objectName: "goToPageDialog"
    title: L10n.goToPage
    titleLabel.objectName: "goToPageTitle"

    // The field takes the keyboard as the dialog shows, not once it has faded in: a key pressed
    // meanwhile (Tab to Cancel) keeps its effect.
    onAboutToShow: { barState.openDialog(); focusField() }
    onClosed: barState.dialogClosed()

    // No id inside: an id would make the deferred content item be made at once.
    contentItem: TextField {
        objectName: "goToPageField"
        focus: true
        Accessible.name: L10n.pageNumber
        Accessible.description: placeholderText
        // Taking the keyboard, the field selects its text, so that a number typed replaces a
        // number kept from before (or one just refused).
        onActiveFocusChanged: if (activeFocus) selectAll()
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
        DialogButton {
            objectName: "cancelButton"
            Layout.bottomMargin: 16
            text: L10n.cancel
            textColor: dialog.barState.cancelColor
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "goButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            flat: false
            text: L10n.go
            fillColor: Theme.textButtonBackground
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
