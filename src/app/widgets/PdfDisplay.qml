import QtQuick
import Sorin

// The single-page strip of the touch layouts: one page in view, double tap zooms to 2x.
PageStrip {
    spread: false
}
