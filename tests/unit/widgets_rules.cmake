# SPDX-License-Identifier: AGPL-3.0-or-later
# The pure layout and navigation rules that the reader's views bind to.
sorin_add_test(tst_page_fitting SOURCES tst_page_fitting.cpp)
sorin_add_test(tst_spread_layout SOURCES tst_spread_layout.cpp)
sorin_add_test(tst_snap_controller SOURCES tst_snap_controller.cpp)
sorin_add_test(tst_navigation_rules SOURCES tst_navigation_rules.cpp)
sorin_add_test(tst_wheel_paging SOURCES tst_wheel_paging.cpp)
sorin_add_test(tst_transform_controller SOURCES tst_transform_controller.cpp)
sorin_add_test(tst_pdf_display_state SOURCES tst_pdf_display_state.cpp)
sorin_add_test(tst_page_range SOURCES tst_page_range.cpp)
