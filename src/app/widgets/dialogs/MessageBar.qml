// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// A transient message at the bottom of the screen. show() replaces whatever is showing. The text
// comes from outside (a dialog program's error, for one) and is shown as written.
Popup {
    id: bar
    property int duration: 4000
    property string text

    function show(message) {
        close()
        bar.text = message
        open()
        timer.restart()
    }

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    padding: 16
    closePolicy: Popup.NoAutoClose
    modal: false
    focus: false
    Material.theme: Material.Dark
    background: Rectangle { color: Theme.messageBarBackground }
    // No id inside: an id would make the deferred content item be made at once.
    contentItem: Label {
        text: bar.text
        textFormat: Text.PlainText
        color: Theme.messageBarForeground
        wrapMode: Text.Wrap
    }
    Timer {
        id: timer
        interval: bar.duration
        onTriggered: bar.close()
    }
}
