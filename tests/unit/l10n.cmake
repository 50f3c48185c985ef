# SPDX-License-Identifier: AGPL-3.0-or-later
sorin_add_test(tst_l10n SOURCES tst_l10n.cpp)
