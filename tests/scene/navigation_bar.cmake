# SPDX-License-Identifier: AGPL-3.0-or-later
# The navigation bar and its dialogs in a real window.
sorin_add_test(tst_navigation_bar_scene SOURCES tst_navigation_bar_scene.cpp)
