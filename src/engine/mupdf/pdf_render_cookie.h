// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <memory>

namespace sorin {

struct MuPdfCookie;

/// A flag that stops one render early; set from any thread while the render runs on another.
class SORIN_ENGINE_EXPORT PdfRenderCookie
{
public:
    PdfRenderCookie();
    ~PdfRenderCookie();
    PdfRenderCookie(const PdfRenderCookie &) = delete;
    PdfRenderCookie &operator=(const PdfRenderCookie &) = delete;

    /// Asks the render that uses this cookie to stop as soon as it next looks; it cannot be undone.
    void abort();
    bool isAborted() const;

    /// What MuPDF's drawing of the page looks at (mupdf_common.h), for the files that talk to
    /// MuPDF.
    MuPdfCookie &muPdf() { return *d; }

private:
    std::unique_ptr<MuPdfCookie> d;
};

} // namespace sorin
