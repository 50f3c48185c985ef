// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The fuzz targets: each takes arbitrary bytes, feeds them to one piece of the reader that reads
// outside input, and aborts when that piece breaks one of its promises. libFuzzer drives them from
// the executables in this folder; the regression test replays the inputs they once failed on.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace sorin::fuzz {

/// What a file dialog program printed and how it exited, as the home screen interprets it.
/// Byte 0 picks the exit status, the rest up to the first 0xFF byte is its standard output and
/// what follows is its standard error.
void dialogOutput(const uint8_t *data, size_t size);

/// Text typed into the go-to-page field, with the document's page count from the first 8 bytes.
void pageNumber(const uint8_t *data, size_t size);

/// A file of arbitrary bytes opened as a PDF document: its page count, the sizes of its first
/// pages and a small render of each.
void pdfDocument(const uint8_t *data, size_t size);

/// A scanned page's JPEG decoded into its bitmap. Bytes 0 and 1 are the bitmap's width and height
/// (1 to 256), byte 2 the component count the document gives the picture (0 to 4), byte 3 its
/// /ColorTransform (-1 to 2), bytes 4 to 7 its declared width and height (big-endian), and the rest
/// is the JPEG.
void jpegScan(const uint8_t *data, size_t size);

/// A packet as a render child reads it from the reader: a request it takes is exactly the
/// encoding of what it was parsed to (nothing in it is ignored) and asks for a bitmap within the
/// limits.
void renderChildRequest(const uint8_t *data, size_t size);

/// A packet as the reader reads it from a render child, in answer to request 1: a reply it takes
/// says again what it was parsed to, and a bitmap it describes is mapped only from a memory file
/// that holds it and cannot shrink, and is read in full without a fault. Byte 0 says what file
/// comes with the packet (bit 0: sealed against shrinking; bits 1 and 2: exactly the bitmap's
/// size, a page short, a page more, or none); the rest is the packet.
void renderChildReply(const uint8_t *data, size_t size);

/// Names of the targets above, as the regression fixtures' folders are called, in the order
/// their folders are listed (by name).
inline constexpr const char *kTargetNames[] = {"dialog_output",      "jpeg_scan",
                                               "page_number",        "pdf_document",
                                               "render_child_reply", "render_child_request"};

/// Runs the target called `name` on `data`; false for an unknown name.
bool run(const QString &name, const uint8_t *data, size_t size);

} // namespace sorin::fuzz
