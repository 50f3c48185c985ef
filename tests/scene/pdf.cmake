# SPDX-License-Identifier: AGPL-3.0-or-later
# The rasteriser's texture item in a real window.
sorin_add_test(tst_pdf_texture_scene SOURCES tst_pdf_texture_scene.cpp ../unit/tst_pdf_fixtures.h)
