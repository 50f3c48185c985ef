import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// The desktop reader screen: two facing pages between the same bars as the touch reader.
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
