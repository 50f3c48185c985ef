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

    // Ok holds the keyboard from the moment the dialog shows, not only once it has faded in: an
    // Enter pressed as it appears closes it.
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
            focus: true
            objectName: "openFailedOk"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            text: L10n.ok
            textColor: Theme.bodyMediumColor
            onClicked: dialog.close()
        }
    }
}
