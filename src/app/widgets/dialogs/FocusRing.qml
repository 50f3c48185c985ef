// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T

// The outline that shows which control the keyboard acts on: drawn only while `control` has the
// focus from the keyboard (Tab, Backtab), never for a click, so that the mouse leaves no ring.
Rectangle {
    required property T.Control control
    color: "transparent"
    border.width: 2
    visible: control.visualFocus
}
