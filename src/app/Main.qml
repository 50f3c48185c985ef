import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// MyApp: the root view. Title, theme, strings and the navigator with the home screen at its bottom.
ApplicationWindow {
    id: root
    title: "Sorin"
    visible: false
}
