# SPDX-License-Identifier: AGPL-3.0-or-later
sorin_add_test(tst_reader_scene SOURCES tst_reader_scene.cpp reader_fixture.h ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
