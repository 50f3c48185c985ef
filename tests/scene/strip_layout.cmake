# SPDX-License-Identifier: AGPL-3.0-or-later
# Where the strips draw their pages: mixed page sizes, long books.
sorin_add_test(tst_strip_layout_scene SOURCES tst_strip_layout_scene.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/reader_fixture.h ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
