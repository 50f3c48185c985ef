# SPDX-License-Identifier: AGPL-3.0-or-later
# The reader's keys: the rule table and the keys pressed in the whole interface.
sorin_add_test(tst_keyboard_paging SOURCES tst_keyboard_paging.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/reader_fixture.h ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
