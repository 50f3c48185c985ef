// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
// IconImage: Qt 6.4 has no public item that draws an icon in a colour of our choosing.
import QtQuick.Controls.impl
import Sorin

// What the home screen's button shows: the headline and the prompt with its folder icon, inside
// the insets of the home screen's layout. Its own file, so that the ids its parts place each
// other by do not make the button's deferred content item be made at once.
Item {
    id: content

    required property MyHomePageState home

    Item {
        id: insetArea
        objectName: "insetArea"
        anchors.fill: parent
        anchors.leftMargin: content.home.horizontalInset
        anchors.rightMargin: content.home.horizontalInset
        anchors.topMargin: content.home.verticalInset
        anchors.bottomMargin: content.home.verticalInset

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
            y: content.home.portrait ? insetArea.height / 2 : headline.height
            width: insetArea.width
            spacing: 8
            IconImage {
                objectName: "folderIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/qt/qml/Sorin/icons/folder_open.svg"
                width: content.home.iconSize
                height: content.home.iconSize
                sourceSize.width: width
                sourceSize.height: height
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
