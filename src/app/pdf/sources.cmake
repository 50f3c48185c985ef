# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/pdf/, relative to src/app. mupdf_engine.cpp is the only file that includes the
# rendering library's headers.
list(APPEND SORIN_APP_SOURCES
    pdf/pdf_engine.h pdf/mupdf_engine.cpp
    pdf/pdf_bitmap_memory.h pdf/pdf_bitmap_memory.cpp
    pdf/pdf_bitmap_scaling.h pdf/pdf_bitmap_scaling.cpp
    pdf/pdf_jpeg_scan.h pdf/pdf_jpeg_scan.cpp
    pdf/pdf_render_request.h pdf/pdf_render_request.cpp
    pdf/pdf_page_cache.h pdf/pdf_page_cache.cpp
    pdf/pdf_render_queue.h pdf/pdf_render_queue.cpp
    pdf/pdf_rasteriser.h pdf/pdf_rasteriser.cpp
    pdf/pdf_document_loader.h pdf/pdf_document_loader.cpp
    pdf/pdf_page_view.h pdf/pdf_page_view.cpp
    pdf/pdf_texture.h pdf/pdf_texture.cpp
)
