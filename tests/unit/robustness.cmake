# SPDX-License-Identifier: AGPL-3.0-or-later
# The reader on broken, hostile or odd input and under faults, and what it leaves behind.
# The fuzz targets' regression inputs, replayed through the targets themselves.
sorin_add_test(tst_fuzz_regressions SOURCES tst_fuzz_regressions.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/fuzz_targets.cpp ${PROJECT_SOURCE_DIR}/fuzz/fuzz_targets.h)
target_include_directories(tst_fuzz_regressions PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
target_compile_definitions(tst_fuzz_regressions PRIVATE
    SORIN_FUZZ_REGRESSIONS="${PROJECT_SOURCE_DIR}/tests/data/fuzz-regressions")
# The real program writes no files and uses no network: run offscreen under strace, driven from
# inside by an input plugin that opens a book and pages through it.
qt_add_plugin(sorin_autopilot SHARED CLASS_NAME AutopilotPlugin)
target_sources(sorin_autopilot PRIVATE autopilot_plugin.cpp autopilot.json)
set_target_properties(sorin_autopilot PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/autopilot/generic)
target_link_libraries(sorin_autopilot PRIVATE Qt6::Gui Qt6::Quick Qt6::Test)
sorin_add_test(tst_no_side_effects SOURCES tst_no_side_effects.cpp tst_pdf_fixtures.h)
add_dependencies(tst_no_side_effects sorin-reader sorin_autopilot)
target_compile_definitions(tst_no_side_effects PRIVATE
    SORIN_READER_PROGRAM="$<TARGET_FILE:sorin-reader>"
    SORIN_AUTOPILOT_PLUGIN_PATH="${CMAKE_CURRENT_BINARY_DIR}/autopilot")
