# SPDX-License-Identifier: AGPL-3.0-or-later
sorin_add_test(tst_home_screen SOURCES tst_home_screen.cpp ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
# The one page-turn rule, and the wheel and the keys turning by it.
sorin_add_test(tst_page_turn SOURCES tst_page_turn.cpp)
sorin_add_test(tst_pdf_view_state SOURCES tst_pdf_view_state.cpp)
# The renderer chosen at start-up for the machine's graphics.
sorin_add_test(tst_scene_backend SOURCES tst_scene_backend.cpp)
# Without a session bus, none is launched at start-up.
sorin_add_test(tst_session_bus SOURCES tst_session_bus.cpp)
# Screens the first frame does not show, compiled after it.
sorin_add_test(tst_deferred_component SOURCES tst_deferred_component.cpp)
