// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_page_count.h"

namespace sorin {

namespace {

// Whether page `index` can be found in the page tree (without loading it).
bool pageExists(fz_context *ctx, pdf_document *doc, int index)
{
    volatile int found = 0;
    fz_try(ctx)
    {
        found = pdf_lookup_page_obj(ctx, doc, index) != nullptr;
    }
    fz_catch(ctx)
    {
        found = 0;
    }
    return found != 0;
}

// Whether the page tree is one list of `claimed` pages whose last entry is a page. Then the claim
// holds without a lookup of the last page, which in such a tree loads every page object before it
// (milliseconds per thousand pages, when opening must not depend on the page count).
bool isFlatPageTree(fz_context *ctx, pdf_document *doc, int claimed)
{
    volatile int flat = 0;
    fz_try(ctx)
    {
        pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        pdf_obj *kids = pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Pages)), PDF_NAME(Kids));
        if (pdf_array_len(ctx, kids) == claimed) {
            pdf_obj *last = pdf_array_get(ctx, kids, claimed - 1);
            pdf_obj *type = pdf_dict_get(ctx, last, PDF_NAME(Type));
            flat = pdf_is_dict(ctx, last)
                   && (type ? pdf_name_eq(ctx, type, PDF_NAME(Page))
                            : !pdf_dict_get(ctx, last, PDF_NAME(Kids)));
        }
    }
    fz_catch(ctx)
    {
        flat = 0;
    }
    return flat != 0;
}

} // namespace

int MuPdfPageCount::reachable(fz_context *ctx, pdf_document *doc, int claimed)
{
    if (claimed <= 0 || isFlatPageTree(ctx, doc, claimed) || pageExists(ctx, doc, claimed - 1))
        return claimed;
    int good = 0; // pages [0, good) were found
    int bad = claimed - 1; // page `bad` was not
    while (bad - good > 0) {
        const int mid = good + (bad - good) / 2;
        if (pageExists(ctx, doc, mid))
            good = mid + 1;
        else
            bad = mid;
    }
    return good;
}

} // namespace sorin
