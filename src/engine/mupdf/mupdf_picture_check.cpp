// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_picture_check.h"

#include "bitmaps/pdf_jpeg_scan.h"

#include <QSize>

#include <algorithm>

namespace sorin {

namespace {

// Pictures looked at on one page, in its forms too; a page with more is drawn without the look at
// the rest (libjpeg's memory limit still holds for them).
constexpr int kMaxPicturesLooked = 256;

// Forms within forms followed.
constexpr int kMaxFormDepth = 8;

// Whether the stream `dict` is decoded with DCTDecode (as its only filter or the last).
bool isJpeg(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter))
        filter = pdf_array_get(ctx, filter, pdf_array_len(ctx, filter) - 1);
    return pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(DCT));
}

/// Copies into `why` what pdfJpegOverBudget says of the picture `dict` when it is a JPEG that it
/// refuses. Only its data is read (the filters before DCTDecode decoded, no more than the picture
/// could need): nothing is decoded that the page would not decode itself.
void lookAtPicture(fz_context *ctx, pdf_document *doc, pdf_obj *dict, MuPdfMessage &why)
{
    if (!pdf_is_stream(ctx, dict) || !isJpeg(ctx, dict))
        return;
    const QSize declared(pdf_dict_get_int(ctx, dict, PDF_NAME(Width)),
                         pdf_dict_get_int(ctx, dict, PDF_NAME(Height)));
    // At most four components of a byte: the most the data before DCTDecode may hold.
    const size_t worstCase =
            size_t(std::max(declared.width(), 1)) * size_t(std::max(declared.height(), 1)) * 4;
    fz_compressed_buffer *volatile compressed = nullptr;
    fz_try(ctx)
    {
        compressed = pdf_load_compressed_stream(ctx, doc, pdf_to_num(ctx, dict), worstCase);
        if (compressed && compressed->buffer && compressed->params.type == FZ_IMAGE_JPEG) {
            unsigned char *data = nullptr;
            const size_t size = fz_buffer_storage(ctx, compressed->buffer, &data);
            if (const char *refused = pdfJpegOverBudget(data, size, declared))
                copyMuPdfMessage(why, refused);
        }
    }
    fz_always(ctx)
    {
        fz_drop_compressed_buffer(ctx, compressed);
    }
    fz_catch(ctx)
    {
        // A picture that cannot be read is not drawn either; an abort ends the look.
        if (fz_caught(ctx) == FZ_ERROR_ABORT)
            fz_rethrow(ctx);
    }
}

/// Looks at the pictures named in `resources` and in the forms it names, down to `depth`, until
/// `budget` pictures and forms have been looked at or one is refused (`why` says why). Throws what
/// MuPDF throws.
void lookAtPictures(fz_context *ctx, pdf_document *doc, pdf_obj *resources, int depth, int *budget,
                    MuPdfMessage &why)
{
    pdf_obj *xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < count && !why[0] && *budget > 0; ++i) {
        --*budget;
        pdf_obj *xobject = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj *subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            lookAtPicture(ctx, doc, xobject, why);
            lookAtPicture(ctx, doc, pdf_dict_get(ctx, xobject, PDF_NAME(SMask)), why);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < kMaxFormDepth
                   && !pdf_mark_obj(ctx, xobject)) {
            fz_try(ctx)
            {
                lookAtPictures(ctx, doc, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), depth + 1,
                               budget, why);
            }
            fz_always(ctx)
            {
                pdf_unmark_obj(ctx, xobject);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        }
    }
}

} // namespace

void MuPdfPictureCheck::lookAtPagePictures(fz_context *ctx, fz_page *page, MuPdfMessage &why)
{
    why[0] = '\0';
    int budget = kMaxPicturesLooked;
    fz_try(ctx)
    {
        pdf_page *pdfPage = pdf_page_from_fz_page(ctx, page);
        lookAtPictures(ctx, pdfPage->doc, pdf_page_resources(ctx, pdfPage), 0, &budget, why);
    }
    fz_catch(ctx)
    {
        // The page is drawn as MuPDF can; a cancel is seen by the render.
    }
}

} // namespace sorin
