# SPDX-License-Identifier: AGPL-3.0-or-later
# The program's layers, bottom to top: the engine (src/engine), rendering (src/rendering), the
# Qt Quick items (src/quick) and the QML module with the screens and widgets (src/app). Each layer
# links only the layers below it, and each has its own include root, from which includes name the
# folder ("mupdf/pdf_engine.h"): a file that includes a header of a layer above its own does not
# find it, and fails to build. The engine is a shared library of its own (libsorin-engine.so),
# which the App library and the render child both load, so that MuPDF, which it holds, is on disk
# and in memory once. The layers between go whole into the App library (libsorin-app.so), which
# the host program and the tests of the screens link, so that there is one copy of each in the
# process; a test of a lower layer links that layer's static library instead (tests/CMakeLists.txt).

# Makes `target` a layer with MuPDF's headers barred (mupdf_fence.h) and `root` as its include
# root: a static library compiled into the App library (its export marks and symbol visibility),
# or with SHARED, a shared library of its own that exports what its own marks say
# (<target>_EXPORTS, for the export header made with it).
function(sorin_add_layer target root)
    cmake_parse_arguments(PARSE_ARGV 2 layer "SHARED" "" "")
    if(layer_SHARED)
        add_library(${target} SHARED)
    else()
        add_library(${target} STATIC)
        target_compile_definitions(${target} PRIVATE SorinApp_EXPORTS)
    endif()
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    # sorin_app_export.h, made with the App library (src/app/CMakeLists.txt), marks what it exports.
    target_include_directories(${target} PUBLIC ${root} ${PROJECT_BINARY_DIR}/src)
    sorin_fence_mupdf(${target})
endfunction()

# MuPDF's headers lie on the compiler's default search path on Linux, so leaving its include path
# off a target does not keep them out: this forced header makes them fail to compile there.
function(sorin_fence_mupdf target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE
            "SHELL:-include ${PROJECT_SOURCE_DIR}/src/engine/mupdf/mupdf_fence.h")
    endif()
endfunction()
