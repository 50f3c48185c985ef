# SPDX-License-Identifier: AGPL-3.0-or-later
# Finds MuPDF as Debian ships it: static archives (libmupdf.a, libmupdf-third.a) whose pkg-config
# file does not list everything they need. Provides the imported target MuPDF::MuPDF.
find_path(MuPDF_INCLUDE_DIR NAMES mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES libmupdf.a mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third)

find_package(PkgConfig REQUIRED)
pkg_check_modules(MuPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 zlib)
find_library(MuPDF_MUJS_LIBRARY NAMES mujs)
find_library(MuPDF_GUMBO_LIBRARY NAMES gumbo)
find_library(MuPDF_JBIG2_LIBRARY NAMES jbig2dec)
find_library(MuPDF_JPEG_LIBRARY NAMES jpeg)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF REQUIRED_VARS
    MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_INCLUDE_DIR
    MuPDF_MUJS_LIBRARY MuPDF_GUMBO_LIBRARY MuPDF_JBIG2_LIBRARY MuPDF_JPEG_LIBRARY)

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
    add_library(MuPDF::MuPDF INTERFACE IMPORTED)
    set_target_properties(MuPDF::MuPDF PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};${MuPDF_MUJS_LIBRARY};${MuPDF_GUMBO_LIBRARY};${MuPDF_JBIG2_LIBRARY};${MuPDF_JPEG_LIBRARY};PkgConfig::MuPDF_DEPS;m")
endif()
mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_MUJS_LIBRARY
    MuPDF_GUMBO_LIBRARY MuPDF_JBIG2_LIBRARY MuPDF_JPEG_LIBRARY)
