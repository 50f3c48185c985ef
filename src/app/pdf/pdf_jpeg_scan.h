#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <functional>

namespace sorin {

/// Decodes a scanned page's JPEG straight into its bitmap of `target` pixels, area-averaged as
/// pdfScaleDownByArea does, one band of rows at a time, so that the full-size picture never exists
/// in memory. When the bitmap is half the picture's size or less, the JPEG is decoded at a half,
/// quarter or eighth of its size to begin with.
///
/// A one-component JPEG gives a greyscale bitmap, a three-component one (YCbCr, or RGB when
/// `colorTransform` is 0, as the PDF's /ColorTransform says; -1 when it says nothing) an opaque
/// RGBA bitmap. Gives a null image for any other JPEG (CMYK, ...), for one whose component count is
/// not the `components` the document gives the picture, when the picture is smaller than `target`,
/// when the data cannot be decoded, or when `aborted` turns true; the caller then draws the page
/// another way.
QImage pdfDecodeJpegScan(const unsigned char *data, size_t size, int components, int colorTransform,
                         QSize target, const std::function<bool()> &aborted = {});

} // namespace sorin
