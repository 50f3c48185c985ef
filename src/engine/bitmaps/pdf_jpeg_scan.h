// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <functional>

namespace sorin {

/// Memory a JPEG's coefficients may take. A progressive JPEG keeps every coefficient of the
/// picture until its last scan (2 bytes a coefficient), and its header alone says how many: a few
/// hundred bytes can claim 65500 x 65500 pixels, i.e. gigabytes. A 600 dpi A4 colour scan needs
/// about a hundred megabytes.
inline constexpr size_t kPdfJpegCoefficientLimit = size_t(256) * 1000 * 1000;

/// Memory one JPEG decoder may take, its coefficients and its rows: libjpeg's own limit
/// (max_memory_to_use) on every decoder, ours and the rendering library's.
inline constexpr size_t kPdfJpegMemoryLimit = kPdfJpegCoefficientLimit + size_t(64) * 1000 * 1000;

/// What a JPEG's markers say before it is decoded.
struct PdfJpegMarkers
{
    QSize size; ///< from its frame header (SOF); empty when it has none
    int components = 0;
    bool progressive = false;
    int scans = 0; ///< start-of-scan markers
    /// Bytes of the coefficient buffer a decoder keeps for the whole picture when it has more than
    /// one scan (progressive or not); 0 for a picture decoded in one pass.
    size_t coefficientBytes = 0;
    /// 8 x 8 blocks decoded over all scans, each scan counted at the whole picture's blocks: what
    /// the decoder's time grows with.
    double blockScans = 0;
};

/// Reads the markers of the JPEG in `data` (its entropy-coded data is skipped, not decoded), as
/// libjpeg finds them: a second frame header, or anything after the end-of-image marker, is not
/// read.
SORIN_ENGINE_EXPORT PdfJpegMarkers pdfReadJpegMarkers(const unsigned char *data, size_t size);

/// Why decoding the JPEG in `data` for a picture the document declares `declared` pixels large
/// would cost more than a page may, or null when it would not: its header claims a larger picture
/// than the document declares, its coefficients need more than kPdfJpegCoefficientLimit, it has more
/// scans than a real encoder writes, or its scans together take longer than about a second. One
/// rule for both ways a JPEG is decoded: the scan decoder below and the rendering library's.
SORIN_ENGINE_EXPORT const char *pdfJpegOverBudget(const unsigned char *data, size_t size,
                                                  QSize declared);

/// Decodes a scanned page's JPEG straight into its bitmap of `target` pixels, area-averaged as
/// pdfScaleDownByArea does, one row at a time, so that the full-size picture never exists in
/// memory. When the bitmap is half the picture's size or less, the JPEG is decoded at a half,
/// quarter or eighth of its size to begin with.
///
/// A one-component JPEG gives a greyscale bitmap, a three-component one an opaque RGBA bitmap.
/// Three components are YCbCr unless the JPEG's Adobe marker says RGB (transform 0), or, when it
/// has no Adobe marker, the PDF's /ColorTransform is 0 (`colorTransform`). When the PDF says
/// nothing, `colorTransform` says what the JPEG is then taken to be, as the rendering library's
/// decoder takes it, so that a page looks the same whichever decodes it: -1, YCbCr (ISO 32000's
/// rule), or kJpegTransformAsLibjpegGuesses, what libjpeg reads from the JPEG itself (YCbCr with
/// a JFIF marker; RGB when its components are named R, G and B; YCbCr else).
///
/// Gives a null image for any other JPEG (CMYK, ...), for one whose component count is not the
/// `components` the document gives the picture, for one that pdfJpegOverBudget refuses for the
/// picture's declared size `picture`, when the picture is smaller than `target`, when the data
/// cannot be decoded, or when `aborted` (asked while the scans are read and every few rows) turns
/// true; the caller then draws the page another way.
inline constexpr int kJpegTransformAsLibjpegGuesses = -2;
SORIN_ENGINE_EXPORT QImage pdfDecodeJpegScan(const unsigned char *data, size_t size, int components,
                                             int colorTransform, QSize picture, QSize target,
                                             const std::function<bool()> &aborted = {});

} // namespace sorin
