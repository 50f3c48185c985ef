// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
// IconImage: Qt 6.4 has no public item that draws an icon in a colour of our choosing.
import QtQuick.Controls.impl
import Sorin

// The home screen: one full-window button that opens the file dialog for PDF files.
Page {
    id: page

    signal openReader(string path, string name, bool desktopLayout)
    readonly property alias state: homeState
    readonly property alias messageBar: messageBar

    MyHomePageState {
        id: homeState
        width: page.width
        height: page.height
        onOpenReader: (path, name, desktopLayout) => page.openReader(path, name, desktopLayout)
        onShowMessage: text => messageBar.show(text)
    }

    Button {
        id: button
        objectName: "chooseButton"
        anchors.fill: parent
        topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
        padding: 0
        Accessible.name: L10n.tapToChoosePdf
        background: Rectangle {
            radius: 0
            color: button.down ? Theme.elevatedButtonPressed : Theme.elevatedButtonBackground
        }
        onClicked: homeState.pickFiles()

        contentItem: Item {
            id: content
            Item {
                id: insetArea
                objectName: "insetArea"
                anchors.fill: parent
                anchors.leftMargin: homeState.horizontalInset
                anchors.rightMargin: homeState.horizontalInset
                anchors.topMargin: homeState.verticalInset
                anchors.bottomMargin: homeState.verticalInset

                // Portrait: the headline tops the upper half, the prompt the lower half.
                // Landscape: the prompt follows the headline directly.
                Column {
                    id: headline
                    objectName: "headline"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.headlineTop
                        font: Theme.titleLarge
                        color: Theme.titleLargeColor
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: L10n.headlineBottom
                        font: Theme.titleMedium
                        color: Theme.titleMediumColor
                    }
                }
                Column {
                    id: prompt
                    objectName: "prompt"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: homeState.portrait ? insetArea.height / 2 : headline.height
                    width: insetArea.width
                    spacing: 8
                    IconImage {
                        objectName: "folderIcon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: "qrc:/qt/qml/Sorin/icons/folder_open.svg"
                        width: homeState.iconSize
                        height: homeState.iconSize
                        sourceSize: Qt.size(width, height)
                        color: Theme.elevatedButtonForeground
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: L10n.tapToChoosePdf
                        font: Theme.titleMedium
                        color: Theme.titleMediumColor
                    }
                }
            }
        }
    }

    MessageBar {
        id: messageBar
        objectName: "messageBar"
        duration: homeState.messageDuration
    }
}
