# SPDX-License-Identifier: AGPL-3.0-or-later
sorin_add_test(tst_themes SOURCES tst_themes.cpp)
# The platform appearance that picks the theme; its portal tests run a private D-Bus session bus.
sorin_add_test(tst_system_appearance SOURCES tst_system_appearance.cpp LIBS Qt6::DBus)
