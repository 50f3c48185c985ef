sorin_add_test(tst_l10n SOURCES tst_l10n.cpp)
