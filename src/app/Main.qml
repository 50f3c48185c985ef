// SPDX-License-Identifier: AGPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Sorin

// MyApp, the root view: title, themes, strings and the navigator, whose bottom page is the home
// screen for the whole run. The reader screens are pushed above it and pop themselves.
ApplicationWindow {
    id: root
    title: L10n.title
    visible: false

    Material.theme: Theme.materialDark ? Material.Dark : Material.Light
    Material.primary: Theme.primaryColor
    Material.accent: Theme.accent
    Material.foreground: Theme.schemeOnBackground
    font: Theme.bodyMedium

    readonly property alias navigator: navigator

    /// Leaves the reader for the home screen and shows the open-failure dialog over it.
    function showOpenFailure() {
        navigator.pop(null)
        openFailedDialog.open()
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        // Screens change at once: the reader's page is shown on the first frame it is drawn,
        // not after a slide, and the home screen comes back the same way.
        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null
        initialItem: MyHomePage {
            objectName: "homePage"
            onOpenReader: (path, name, desktopLayout) =>
                navigator.push(desktopLayout ? spreadReader : touchReader, { path: path, name: name })
        }
    }

    // The reader screens are made in this file's context, so they see `root`; Qt 6.4's qmllint
    // cannot know that of a component with required properties (later Qts say so with
    // `pragma ComponentBehavior: Bound`).
    // qmllint disable unqualified
    Component {
        id: touchReader
        PdfView { onOpenFailed: root.showOpenFailure() }
    }
    Component {
        id: spreadReader
        PdfViewScreenMacOS { onOpenFailed: root.showOpenFailure() }
    }
    // qmllint enable unqualified

    OpenFailedDialog {
        id: openFailedDialog
        objectName: "openFailedDialog"
    }
}
