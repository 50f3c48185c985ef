# SPDX-License-Identifier: AGPL-3.0-or-later
# Tests of the rasteriser layer (src/app/pdf). The helper header tst_pdf_fixtures.h writes the PDF
# files they open.
sorin_add_test(tst_pdf_render_request SOURCES tst_pdf_render_request.cpp)
sorin_add_test(tst_pdf_page_cache SOURCES tst_pdf_page_cache.cpp)
sorin_add_test(tst_pdf_engine SOURCES tst_pdf_engine.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_document_loader SOURCES tst_pdf_document_loader.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_page_view SOURCES tst_pdf_page_view.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_render_queue SOURCES tst_pdf_render_queue.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_texture SOURCES tst_pdf_texture.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_texture_density SOURCES tst_pdf_texture_density.cpp tst_pdf_fixtures.h)
sorin_add_test(tst_pdf_texture_upload SOURCES tst_pdf_texture_upload.cpp tst_pdf_fixtures.h)
# tst_jpeg_fixtures.h writes its JPEG variants with libjpeg; zlib deflates long content streams.
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
sorin_add_test(tst_pdf_scanned_pages SOURCES tst_pdf_scanned_pages.cpp tst_pdf_fixtures.h
    tst_jpeg_fixtures.h LIBS JPEG::JPEG ZLIB::ZLIB)
sorin_add_test(tst_pdf_bitmap_memory SOURCES tst_pdf_bitmap_memory.cpp)
# Replaces the global operator new to make a render thread run out of memory.
sorin_add_test(tst_pdf_allocation_failure SOURCES tst_pdf_allocation_failure.cpp tst_pdf_fixtures.h)
