// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// What every dialog of the program shares: centred over the whole window on the theme's barrier,
// a card with round corners, its `title` on top as plain text, closed by Escape or a press
// outside, at once. While it is visible the reader's wheel and keys leave the pages alone
// (OpenDialogs).
Dialog {
    id: dialog

    /// The open-failure dialog holds a paragraph and may be wider than the others.
    property bool wide: false
    property color titleColor: Theme.bodyLargeColor
    property alias titleLabel: titleLabel
    property real titleBottomPadding: 0

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Theme.dialogWidth(parent ? parent.width : 0, wide)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.dialogBarrier }
    padding: 24
    topPadding: 16
    // Closed at once: what the dialog leads to (the page asked for, the reader under it) is shown
    // in the next frame, not under Material's 220 ms shrink and fade.
    exit: null

    onVisibleChanged: OpenDialogs.setOpen(dialog, visible)

    background: Rectangle {
        color: Theme.cardColor
        radius: 28
    }

    header: Label {
        id: titleLabel
        padding: 24
        bottomPadding: dialog.titleBottomPadding
        text: dialog.title
        textFormat: Text.PlainText
        font: Theme.bodyLarge
        color: dialog.titleColor
        wrapMode: Text.Wrap
    }
}
