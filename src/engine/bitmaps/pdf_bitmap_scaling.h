// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QImage>
#include <QSize>

#include <functional>

namespace sorin {

/// Gives row `y` of a picture being scaled, or null when it cannot (the picture's data is
/// damaged). Rows are asked for in increasing order, a row at most twice in a row, and each is
/// used only until the next one is asked for, so a decoder can hand them over as it decodes them
/// from a ring of two rows.
using PdfPictureRows = std::function<const uchar *(int y)>;

/// Scales an 8-bit picture down to `target` by area averaging: each bitmap pixel is the mean of
/// the picture pixels under it, weighted by how much of each it covers. That is how a page is shown
/// smaller than it was scanned without moiré in its screentones.
///
/// The picture is `size` pixels of `channels` interleaved components: 1 (grey) gives a
/// Format_Grayscale8 bitmap, 3 (RGB) an opaque Format_RGBA8888_Premultiplied one. Gives a null image
/// when `target` is empty or larger than `size` on either side, when the bitmap cannot be
/// allocated, when a row cannot be had, or when `aborted` (asked now and then) turns true.
SORIN_ENGINE_EXPORT QImage pdfScaleDownByArea(const PdfPictureRows &rows, QSize size, int channels,
                                              QSize target,
                                              const std::function<bool()> &aborted = {});

/// The same for a picture in memory, `stride` bytes a row.
SORIN_ENGINE_EXPORT QImage pdfScaleDownByArea(const uchar *pixels, QSize size, qsizetype stride,
                                              int channels, QSize target,
                                              const std::function<bool()> &aborted = {});

} // namespace sorin
