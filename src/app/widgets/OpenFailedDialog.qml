import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// Shown over the home screen when the chosen file cannot be opened.
Dialog {
    id: dialog
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(parent ? parent.width - 48 : 400, 560)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: Theme.cardColor; radius: 28 }
    header: Label {
        padding: 24
        bottomPadding: 0
        text: L10n.openFailed
        font: Theme.bodyLarge
        color: Theme.bodyLargeColor
        wrapMode: Text.Wrap
    }
    contentItem: Label {
        objectName: "openFailedMessage"
        text: L10n.errorOpeningPdf
        font: Theme.bodyMedium
        color: Theme.bodyMediumColor
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "openFailedOk"
            flat: true
            text: L10n.ok
            Material.foreground: Theme.bodyMediumColor
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
