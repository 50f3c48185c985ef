// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace sorin {

/// Largest bitmap side in pixels: what every GPU the reader runs on takes as one texture.
inline constexpr int kPdfMaxBitmapSide = 8192;
/// Largest bitmap in pixels (8192 x 4096, 128 MB at four bytes a pixel), so that one odd page
/// cannot take the memory of the whole page cache several times over.
inline constexpr qint64 kPdfMaxBitmapPixels = qint64(32) << 20;

} // namespace sorin
