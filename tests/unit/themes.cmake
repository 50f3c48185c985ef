sorin_add_test(tst_themes SOURCES tst_themes.cpp)
