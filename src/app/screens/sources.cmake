# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/screens/, relative to src/app.
list(APPEND SORIN_APP_SOURCES
    screens/home_screen.h screens/home_screen.cpp
    screens/pdf_view_state.h screens/pdf_view_state.cpp
)
list(APPEND SORIN_APP_QML
    screens/MyHomePage.qml
    screens/HomeContent.qml
    screens/ReaderTopBar.qml
    screens/ReaderScreen.qml
    screens/PdfView.qml
    screens/PdfViewScreenMacOS.qml
)
list(APPEND SORIN_APP_SOURCES
    screens/keyboard_paging.h screens/keyboard_paging.cpp
    screens/page_turn.h screens/page_turn.cpp
    screens/deferred_component.h screens/deferred_component.cpp
)
