# SPDX-License-Identifier: AGPL-3.0-or-later
# What reaches the reader from outside: wheel events of every kind, keys and wheel behind dialogs,
# file names that look like markup, a change of the system's language.
sorin_add_test(tst_reader_inputs SOURCES tst_reader_inputs.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/reader_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/fixtures/shown_text.h ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
