// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Sorin

// The reader screens' top bar: the file name and one close button.
ToolBar {
    id: bar
    property string title
    signal closeRequested()

    Material.elevation: Theme.barElevation
    Material.background: Theme.appBarBackground
    Material.foreground: Theme.appBarForeground
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        Label {
            objectName: "readerTitle"
            Layout.fillWidth: true
            text: bar.title
            // The file's name as it is, even when it looks like markup.
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font: Theme.appBarTitleFont
            color: Theme.appBarForeground
        }
        ToolButton {
            objectName: "closeButton"
            icon.source: "qrc:/qt/qml/Sorin/icons/close.svg"
            icon.color: Theme.appBarForeground
            focusPolicy: Qt.TabFocus
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Accessible.name: L10n.closePdf
            ToolTip.visible: hovered
            ToolTip.text: L10n.closePdf
            onClicked: bar.closeRequested()
            FocusRing {
                objectName: "focusRing"
                anchors.fill: parent
                radius: height / 2
                control: parent
                border.color: Theme.appBarForeground
            }
        }
    }
}
