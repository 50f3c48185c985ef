# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/widgets/, relative to src/app.
list(APPEND SORIN_APP_QML widgets/MessageBar.qml)
list(APPEND SORIN_APP_QML widgets/OpenFailedDialog.qml)
list(APPEND SORIN_APP_SOURCES
    widgets/page_fitting.h widgets/page_fitting.cpp
    widgets/snap_controller.h widgets/snap_controller.cpp
    widgets/navigation_rules.h widgets/navigation_rules.cpp
    widgets/wheel_paging.h widgets/wheel_paging.cpp
    widgets/spread_layout.h widgets/spread_layout.cpp
    widgets/transform_controller.h widgets/transform_controller.cpp
)
list(APPEND SORIN_APP_SOURCES
    widgets/navigation_colors.h widgets/navigation_colors.cpp
    widgets/page_digits_validator.h widgets/page_digits_validator.cpp
    widgets/page_entry.h widgets/page_entry.cpp
    widgets/navigation_bar_state.h widgets/navigation_bar_state.cpp
)
list(APPEND SORIN_APP_SOURCES widgets/open_dialogs.h widgets/open_dialogs.cpp)
list(APPEND SORIN_APP_QML
    widgets/DialogButton.qml
    widgets/DialogFrame.qml
    widgets/AppNavigationBar.qml
    widgets/GoToPageDialog.qml
    widgets/InvalidPageDialog.qml
)
list(APPEND SORIN_APP_SOURCES
    widgets/post_frame_callbacks.h widgets/post_frame_callbacks.cpp
    widgets/scroll_controller.h
    widgets/page_range.h widgets/page_range.cpp
    widgets/pdf_display_state.h widgets/pdf_display_state.cpp
    widgets/pdf_page_layout.h widgets/pdf_page_layout.cpp
    widgets/wheel_observer.h widgets/wheel_observer.cpp
)
list(APPEND SORIN_APP_QML
    widgets/SnappingListView.qml
    widgets/PdfPage.qml
    widgets/PageStrip.qml
)
