// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import Sorin

// The desktop reader screen: two facing pages between the same bars as the touch reader; the
// mouse wheel turns the spread while the pointer is outside the pages. The spread strip is chosen
// by the platform, so elsewhere this screen shows the single-page strip with the same wheel paging.
ReaderScreen {
    spread: PlatformServices.spreadLayout
    wheelPaging: true
}
