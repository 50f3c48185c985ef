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
    readonly property alias readerLauncher: launcher

    /// Leaves the reader for the home screen and shows the open-failure dialog over it.
    function showOpenFailure() {
        navigator.pop(null)
        openFailedDialog().open()
    }

    /// The password dialog, made the first time a book needs one.
    function passwordDialog() {
        passwordLoader.active = true
        return passwordLoader.item
    }

    /// The open-failure dialog, made the first time it is needed.
    function openFailedDialog() {
        openFailedLoader.active = true
        return openFailedLoader.item
    }

    FullScreen {
        id: fullScreen
        window: root
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        // The screen on top holds the keyboard; the keys it leaves may change the full screen.
        focus: true
        Keys.onPressed: event => { event.accepted = fullScreen.pressKey(event.key, event.modifiers) }
        // Screens change at once: the reader's page is shown on the first frame it is drawn,
        // not after a slide, and the home screen comes back the same way.
        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null
        initialItem: MyHomePage {
            objectName: "homePage"
            readerBusy: launcher.busy
            onOpenReader: (path, name, spread) => launcher.open(path, name, spread)
        }
    }

    // The first frame carries only the home screen: the reader screens are compiled after it, and
    // the one of this platform's layout is made ahead for the first book; the open-failure dialog
    // is made when a file fails to open.
    ReaderLauncher {
        id: launcher
        touchScreen: touchReader
        spreadScreen: spreadReader
        prepareSpread: PlatformServices.spreadLayout
        // A shown reader whose book fails to open again (its file changed) leaves it as the close
        // action does, before the open-failure dialog.
        onShowScreen: screen => {
            const shown = navigator.push(screen)
            shown.openFailed.connect(shown.leaveFailedBook)
            shown.openFailed.connect(root.showOpenFailure)
        }
        onOpenFailed: root.showOpenFailure()
        onPasswordWanted: root.passwordDialog().open()
        onPasswordSettled: root.passwordDialog().close()
        onLeaveReader: navigator.pop(null)
    }
    DeferredComponent {
        id: touchReader
        source: "screens/PdfView.qml"
    }
    DeferredComponent {
        id: spreadReader
        source: "screens/PdfViewScreenMacOS.qml"
    }
    Loader {
        id: passwordLoader
        active: false
        // The component is made in this file's context, so it sees its ids; Qt 6.4's qmllint
        // cannot know that of an inline component.
        sourceComponent: PasswordDialog { launcher: root.readerLauncher } // qmllint disable unqualified
    }
    Loader {
        id: openFailedLoader
        active: false
        source: "widgets/dialogs/OpenFailedDialog.qml"
    }
}
