// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Sorin

// The touch reader screen: the file name and a close button on top, the single-page strip in the
// middle, the navigation bar at the bottom.
ReaderScreen {
    spread: false
}
