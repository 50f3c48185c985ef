import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// Shown over the home screen when the chosen file cannot be opened.
Dialog {
    id: dialog
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: Math.min(parent ? parent.width - 48 : 400, 560)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The same barrier as the reader's other dialogs, in both themes.
    Overlay.modal: Rectangle { color: "#8A000000" }
    padding: 24
    topPadding: 16

    onOpened: okButton.forceActiveFocus()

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
        lineHeight: Theme.bodyMediumLineHeight
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            id: okButton
            objectName: "openFailedOk"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            flat: true
            text: L10n.ok
            Accessible.name: L10n.ok
            // The label style as the theme gives it: Material's buttons would capitalize it.
            contentItem: Text {
                text: okButton.text
                font: Theme.labelLarge
                color: Theme.bodyMediumColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: dialog.close()
        }
    }
}
