// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once
// What the files that talk to MuPDF share (pdf_engine.cpp and mupdf_*.cpp); MuPDF's include path
// is given to these files only.
//
// MuPDF reports errors with setjmp/longjmp (fz_try/fz_catch), so inside an fz_try block there is no
// object with a destructor: Qt values are made before the block or after it, and the block only
// moves plain pointers, numbers and a fixed-size message buffer. A variable that the block changes
// and that is read after it (in fz_always, fz_catch or later) is volatile: C leaves a local that
// changed between setjmp and longjmp undefined unless it is, since the longjmp may bring back a
// stale copy kept in a register. (MuPDF's fz_var only takes the variable's address, which keeps
// it out of registers in practice but not by rule, and GCC 14 warns where it is missing.)

#include <cstddef>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace sorin {

/// A message of MuPDF's, copied out of an fz_catch block (where no QString may be made).
constexpr std::size_t kMuPdfMessageSize = 256;
using MuPdfMessage = char[kMuPdfMessageSize];

inline void copyMuPdfMessage(MuPdfMessage &buffer, const char *message)
{
    std::strncpy(buffer, message ? message : "", kMuPdfMessageSize - 1);
    buffer[kMuPdfMessageSize - 1] = '\0';
}

/// MuPDF's side of a PdfRenderCookie: the cookie its drawing of a page polls.
struct MuPdfCookie
{
    fz_cookie cookie{};
};

} // namespace sorin
