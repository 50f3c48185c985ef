import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// The touch reader screen: the file name and a close button on top, the page strip in the middle.
Page {
    id: screen
    required property string path
    required property string name
    signal openFailed()

    background: Rectangle { color: Theme.cardColor }
    header: ReaderTopBar {
        title: screen.name
        onCloseRequested: screen.StackView.view.pop()
    }
}
