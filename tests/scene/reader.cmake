# SPDX-License-Identifier: AGPL-3.0-or-later
sorin_add_test(tst_reader_scene SOURCES tst_reader_scene.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/reader_fixture.h ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
# The whole interface under faults: dialog program output, files that cannot be opened or change
# while open, documents without pages or with a page that cannot be drawn, a storm of jumps.
sorin_add_test(tst_reader_faults SOURCES tst_reader_faults.cpp
    ${PROJECT_SOURCE_DIR}/tests/fixtures/reader_fixture.h ${PROJECT_SOURCE_DIR}/tests/fixtures/shown_text.h
    ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
