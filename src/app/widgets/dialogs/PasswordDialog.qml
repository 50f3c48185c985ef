// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// Asks for the password of a locked book, over whatever is shown: the book's name as its title,
// what it asks for (and, after a password that did not unlock the book, that it was wrong), a
// field whose characters are hidden, and Cancel | Open. Enter opens, Escape cancels. The
// launcher decides what happens; the field is emptied as soon as its text is handed over.
DialogFrame {
    id: dialog
    objectName: "passwordDialog"

    required property ReaderLauncher launcher

    function submit() {
        dialog.launcher.unlock(field.text)
        field.clear()
    }

    title: launcher.lockedName
    titleLabel.objectName: "passwordTitle"
    wide: true
    // A press outside does not throw the typing away; Escape and Cancel do.
    closePolicy: Popup.CloseOnEscape

    onOpened: field.forceActiveFocus()
    onClosed: {
        field.clear()
        dialog.launcher.cancelUnlock()
    }

    // The dialog's content, not its contentItem: an id in a contentItem would make Qt make it at
    // once rather than when deferred (this dialog is made when first needed anyway).
    ColumnLayout {
        width: dialog.availableWidth
        spacing: 8
        Label {
            objectName: "passwordMessage"
            Layout.fillWidth: true
            text: L10n.passwordProtected
            font: Theme.bodyMedium
            color: Theme.bodyMediumColor
            lineHeight: Theme.bodyMediumLineHeight
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "wrongPasswordMessage"
            Layout.fillWidth: true
            visible: dialog.launcher.passwordRefused
            text: L10n.wrongPassword
            font: Theme.bodyMedium
            color: Theme.schemeError
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
        }
        TextField {
            id: field
            objectName: "passwordField"
            Layout.fillWidth: true
            focus: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            placeholderText: L10n.password
            placeholderTextColor: Theme.inputLabelColor
            Accessible.name: L10n.password
            Accessible.description: L10n.passwordProtected
            font: Theme.inputLabelFont
            color: Theme.inputFillColor
            Material.accent: Theme.textButtonForeground
            leftPadding: 0
            rightPadding: 0
            background: Item {
                implicitWidth: 200
                implicitHeight: 48
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.textButtonForeground
                }
            }
            // Nothing is typed while a password is tried (the launcher takes no other meanwhile).
            readOnly: dialog.launcher.checkingPassword
            onAccepted: dialog.submit()
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogButton {
            objectName: "passwordCancel"
            Layout.bottomMargin: 16
            text: L10n.cancel
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "passwordOpen"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            flat: false
            text: L10n.open
            fillColor: Theme.textButtonBackground
            enabled: !dialog.launcher.checkingPassword
            onClicked: dialog.submit()
        }
    }
}
