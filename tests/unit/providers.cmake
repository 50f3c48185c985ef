# SPDX-License-Identifier: AGPL-3.0-or-later
# The state container and the reader state.
sorin_add_test(tst_state_container SOURCES tst_state_container.cpp)
sorin_add_test(tst_pdf_state SOURCES tst_pdf_state.cpp)
