# Tests of the rasteriser layer (src/app/pdf). The helper header tst_pdf_fixtures.h writes the PDF
# files they use.
sorin_add_test(tst_pdf_engine SOURCES tst_pdf_engine.cpp tst_pdf_fixtures.h)
