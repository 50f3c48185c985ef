sorin_add_test(tst_home_screen SOURCES tst_home_screen.cpp ${PROJECT_SOURCE_DIR}/tests/fakes/fake_platform.h)
