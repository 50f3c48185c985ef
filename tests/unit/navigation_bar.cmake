# SPDX-License-Identifier: AGPL-3.0-or-later
# The navigation bar's state: its builds, the go-to-page decision and the text-entry lifetimes.
sorin_add_test(tst_navigation_bar_state SOURCES tst_navigation_bar_state.cpp)
