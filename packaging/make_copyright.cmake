# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes the package's machine-readable copyright file: Sorin's own paragraphs (copyright.in) with
# the full text of its licence (Debian has no copy of the AGPL in /usr/share/common-licenses), and
# the paragraphs of the MuPDF that the program links statically, taken from the copyright file of
# Debian's libmupdf-dev: its files renamed under mupdf/, without the header and the paragraphs of
# Debian's own packaging scripts, which are not in the library. An empty MUPDF (MuPDF linked as
# the system's shared library, which its own package describes) leaves them out.
# Run as: cmake -DTEMPLATE=... -DLICENSE=... -DMUPDF=... -DOUTPUT=... -P make_copyright.cmake
foreach(var TEMPLATE LICENSE MUPDF OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "make_copyright.cmake needs -D${var}=")
    endif()
endforeach()

# A licence text in a copyright file: each line indented by one space, empty lines as " .".
execute_process(
    COMMAND awk "{ if ($0 ~ /^[ \\t]*$/) print \" .\"; else print \" \" $0 }" "${LICENSE}"
    OUTPUT_VARIABLE SORIN_LICENSE_TEXT
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

# In paragraph mode (RS=""), each paragraph is one record; the Files field and its continuation
# lines get mupdf/ in front of each pattern.
set(paragraphs [=[
function prefixed(list,    words, n, i, out) {
    n = split(list, words, /[ \t]+/)
    out = ""
    for (i = 1; i <= n; i++)
        if (words[i] != "")
            out = out " mupdf/" words[i]
    return out
}
BEGIN { RS = ""; ORS = "\n\n" }
NR == 1 { next }
/^Files: *debian\// { next }
{
    n = split($0, lines, "\n")
    out = ""
    in_files = 0
    for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Files:/) {
            in_files = 1
            sub(/^Files:/, "", line)
            line = "Files:" prefixed(line)
        } else if (in_files && line ~ /^[ \t]/) {
            line = prefixed(line)
        } else {
            in_files = 0
        }
        out = out (i > 1 ? "\n" : "") line
    }
    print out
}
]=])
set(SORIN_MUPDF_COMMENT "")
set(SORIN_MUPDF_COPYRIGHT "")
if(MUPDF)
    # A field of the header paragraph, after the Upstream-Contact line.
    set(SORIN_MUPDF_COMMENT "
Comment: The program's library carries MuPDF, linked statically from Debian's libmupdf-dev
 (with the fonts that MuPDF builds in). Its files are named below as mupdf/<path in MuPDF's
 source>, with their copyright and licences as Debian's mupdf package states them.")
    execute_process(
        COMMAND awk "${paragraphs}" "${MUPDF}"
        OUTPUT_VARIABLE SORIN_MUPDF_COPYRIGHT
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    if(NOT SORIN_MUPDF_COPYRIGHT MATCHES "Files: mupdf/\\*")
        message(FATAL_ERROR "${MUPDF} holds no paragraph for MuPDF's own files")
    endif()
endif()

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
