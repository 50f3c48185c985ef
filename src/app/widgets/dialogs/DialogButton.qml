// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// A dialog's text button: its label in the theme's label style and `textColor`, on a stadium of
// `fillColor`, outlined in the label's colour while it has the keyboard focus. Enter and Return
// press it as a click does.
Button {
    id: button

    property color textColor: Theme.textButtonForeground
    property color fillColor: "transparent"

    flat: true
    // The theme's label font keeps the label as written: Material's buttons would capitalize it.
    font: Theme.labelLarge
    Material.foreground: textColor
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: button.fillColor
        FocusRing {
            anchors.fill: parent
            radius: parent.radius
            control: button
            border.color: button.textColor
        }
    }
}
