import QtQuick
import Sorin

// The two-page spread strip of the desktop layout: the focused page on the right, the next on its left.
PageStrip {
    spread: true
}
