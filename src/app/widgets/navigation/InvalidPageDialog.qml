// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Sorin

// Says that the typed page number is not one of the document's; Ok returns to the go-to-page
// dialog beneath, which still shows what was typed.
DialogFrame {
    id: dialog

    required property NavigationBarState barState

    objectName: "invalidPageDialog"
    title: L10n.invalidPageNumber
    titleLabel.objectName: "invalidPageTitle"
    titleColor: barState.invalidPageTextColor
    titleBottomPadding: 24
    padding: 0

    // Ok holds the keyboard from the moment the dialog shows, not only once it has faded in: an
    // Enter pressed as it appears closes it.
    onOpened: okButton.forceActiveFocus()

    contentItem: Item {}

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        DialogButton {
            id: okButton
            focus: true
            objectName: "okButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            text: L10n.ok
            textColor: dialog.barState.invalidPageTextColor
            onClicked: dialog.close()
        }
    }
}
