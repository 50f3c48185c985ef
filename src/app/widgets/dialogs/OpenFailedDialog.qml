// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorin

// Shown over the home screen when the chosen file cannot be opened.
DialogFrame {
    id: dialog
    objectName: "openFailedDialog"

    title: L10n.openFailed
    wide: true

    onOpened: okButton.forceActiveFocus()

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
        DialogButton {
            id: okButton
            objectName: "openFailedOk"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            text: L10n.ok
            textColor: Theme.bodyMediumColor
            onClicked: dialog.close()
        }
    }
}
