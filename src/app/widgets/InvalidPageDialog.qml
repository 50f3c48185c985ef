import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// Says that the typed page number is not one of the document's; Ok returns to the go-to-page
// dialog beneath, which still shows what was typed.
Dialog {
    id: dialog

    required property NavigationBarState barState

    objectName: "invalidPageDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 400)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: dialog.barState.barrierColor }
    padding: 0

    onOpened: okButton.forceActiveFocus()

    background: Rectangle {
        color: Theme.cardColor
        radius: 28
    }

    header: Label {
        objectName: "invalidPageTitle"
        padding: 24
        text: L10n.invalidPageNumber
        font: Theme.bodyLarge
        color: dialog.barState.invalidPageTextColor
        wrapMode: Text.Wrap
    }

    contentItem: Item {}

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            id: okButton
            objectName: "okButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            flat: true
            text: L10n.ok
            Accessible.name: L10n.ok
            // The label style as the theme gives it: Material's buttons would capitalize it.
            contentItem: Text {
                text: okButton.text
                font: Theme.labelLarge
                color: dialog.barState.invalidPageTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.close()
        }
    }
}
