// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/pdf_render_cookie.h"

#include "mupdf/mupdf_common.h"

#include <atomic>

namespace sorin {

PdfRenderCookie::PdfRenderCookie() : d(std::make_unique<MuPdfCookie>()) { }

PdfRenderCookie::~PdfRenderCookie() = default;

void PdfRenderCookie::abort()
{
    // MuPDF polls the flag from the rendering thread without locks; an atomic store keeps the
    // write itself well defined.
    std::atomic_ref<int>(d->cookie.abort).store(1, std::memory_order_relaxed);
}

bool PdfRenderCookie::isAborted() const
{
    return std::atomic_ref<int>(d->cookie.abort).load(std::memory_order_relaxed) != 0;
}

} // namespace sorin
