# SPDX-License-Identifier: AGPL-3.0-or-later
# Finds MuPDF in either form Debian ships it, and provides the imported target MuPDF::MuPDF:
# - a shared library, libmupdf.so, which records the libraries it needs itself (Debian 13);
# - static archives, libmupdf.a and libmupdf-third.a, whose pkg-config file does not list
#   everything they need, so those libraries are found and linked here (Debian 12).
# MuPDF_STATIC says which form was found; MuPDF_VERSION is read from mupdf/fitz/version.h.
find_path(MuPDF_INCLUDE_DIR NAMES mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES mupdf)
if(MuPDF_INCLUDE_DIR AND EXISTS "${MuPDF_INCLUDE_DIR}/mupdf/fitz/version.h")
    file(STRINGS "${MuPDF_INCLUDE_DIR}/mupdf/fitz/version.h" MuPDF_VERSION_LINE
        REGEX "^#define FZ_VERSION \"[0-9.]+\"")
    string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" MuPDF_VERSION "${MuPDF_VERSION_LINE}")
endif()

set(MuPDF_STATIC FALSE)
set(MuPDF_EXTRA_VARS)
if(MuPDF_LIBRARY MATCHES "\\.a$")
    set(MuPDF_STATIC TRUE)
    find_library(MuPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MuPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 zlib)
    find_library(MuPDF_MUJS_LIBRARY NAMES mujs)
    find_library(MuPDF_GUMBO_LIBRARY NAMES gumbo)
    find_library(MuPDF_JBIG2_LIBRARY NAMES jbig2dec)
    find_library(MuPDF_JPEG_LIBRARY NAMES jpeg)
    set(MuPDF_EXTRA_VARS MuPDF_THIRD_LIBRARY MuPDF_MUJS_LIBRARY MuPDF_GUMBO_LIBRARY
        MuPDF_JBIG2_LIBRARY MuPDF_JPEG_LIBRARY)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF
    REQUIRED_VARS MuPDF_LIBRARY MuPDF_INCLUDE_DIR ${MuPDF_EXTRA_VARS}
    VERSION_VAR MuPDF_VERSION)

if(MuPDF_FOUND AND NOT TARGET MuPDF::MuPDF)
    if(MuPDF_STATIC)
        add_library(MuPDF::MuPDF INTERFACE IMPORTED)
        set_target_properties(MuPDF::MuPDF PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}"
            INTERFACE_LINK_LIBRARIES "${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};${MuPDF_MUJS_LIBRARY};${MuPDF_GUMBO_LIBRARY};${MuPDF_JBIG2_LIBRARY};${MuPDF_JPEG_LIBRARY};PkgConfig::MuPDF_DEPS;m")
    else()
        add_library(MuPDF::MuPDF SHARED IMPORTED)
        set_target_properties(MuPDF::MuPDF PROPERTIES
            IMPORTED_LOCATION "${MuPDF_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}")
    endif()
endif()
mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY MuPDF_MUJS_LIBRARY
    MuPDF_GUMBO_LIBRARY MuPDF_JBIG2_LIBRARY MuPDF_JPEG_LIBRARY)
