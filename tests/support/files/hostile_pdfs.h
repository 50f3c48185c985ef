// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Hostile one-page PDFs, made on the spot: each is small on disk (well under 210 KB) and asks the
// rendering library for far more time or memory than a page is worth, through a picture whose
// header claims a huge size, a pattern of countless tiles, a stream that inflates to gigabytes, a
// graphics state stack millions deep or a path of millions of segments. Every page is kPage points,
// so that the reader shows it at one logical pixel per point.

#include <QByteArray>
#include <QList>
#include <QSizeF>

namespace hostilepdf {

/// The page of every file, in points.
inline constexpr QSizeF kPage{400, 500};

/// `head`, then `text` repeated `times` times, then `tail`, deflated (zlib format) without ever
/// holding the whole of it.
QByteArray deflateRepeated(const QByteArray &text, qint64 times, const QByteArray &tail = {},
                           const QByteArray &head = {});

/// `bytes` deflated (zlib format).
QByteArray deflated(const QByteArray &bytes);

/// A stream object: `entries` go into its dictionary beside its /Length.
QByteArray stream(const QByteArray &entries, const QByteArray &data);

/// A one-page PDF of kPage: object 3 is the page, with `content` as its contents (object 4) and
/// `resources` as its resource dictionary; `more` are objects 5, 6, ... and `pageEntries` go into
/// the page's dictionary.
QByteArray onePage(const QByteArray &content, const QByteArray &resources,
                   const QList<QByteArray> &more = {}, const QByteArray &pageEntries = {});

/// `pdf`, a file onePage made, with `count` blank pages of kPage after its page, added as an
/// editor saves pages added to a file (an incremental update): plain pages beside a hostile one.
QByteArray withBlankPagesAfter(const QByteArray &pdf, int count);

/// The big-endian bytes of `value`, `bytes` of them.
QByteArray bigEndian(quint32 value, int bytes);

/// A JPEG 2000 codestream of one 8-bit grey component whose size header (SIZ) claims
/// `side` x `side` pixels in tiles of `tile` x `tile`, every packet of every tile empty: a decoder
/// that believes the header sets aside side² samples before it finds there is nothing to decode.
QByteArray jpeg2000Codestream(quint32 side, quint32 tile);

/// The page filled with a JPEG 2000 picture whose header claims 50000 x 50000 pixels, in tiles
/// small enough that no single one is refused for its size.
QByteArray hugeJpeg2000Pdf();

/// The page filled with a tiling pattern whose cell repeats every 0.001 point: 2 x 10^11 cells.
QByteArray tinyTilePatternPdf();

/// A JBIG2 segment header (one byte of segment type, refers to no segment, on page 1) and its data.
QByteArray jbig2Segment(quint32 number, int type, const QByteArray &data);

/// A JBIG2 picture whose page information segment claims a page of 1,000,000 x 17,000 pixels: the
/// decoder clears a 2 GB bitmap for it before any region comes. The PDF's own dictionary says
/// 1000 x 1000.
QByteArray hugeJbig2PagePdf();

/// A content stream of 3 x 10^9 spaces, deflated twice: 3 GB inflated, a few kilobytes stored.
QByteArray spaceBombPdf();

/// Ten million nested `q`, then a blue square (200 x 250 points, 100 and 125 from the left and
/// the bottom): what the bomb draws once its millions of operators are through.
QByteArray deepSavePdf();

/// Three million line segments, each across the whole page, filled, then the square: a path the
/// rasteriser sorts and walks for every row.
QByteArray pathBombContent();

/// The path bomb as the page's content.
QByteArray pathBombPdf();

/// An empty page with one square annotation over all of it, whose appearance is the path bomb.
QByteArray pathBombAnnotationPdf();

/// A colour JPEG whose frame header claims `side` x `side` pixels though its scan holds 64 x 64: the
/// decoder makes up the rest, every row of it.
QByteArray hugeJpeg(int side);

/// One huge JPEG drawn four ways on one page: inline in the content (top left), as the cell of a
/// tiling pattern (top right), inside a Type 3 glyph (bottom left) and as an annotation's
/// appearance (bottom right). The last three share one image object.
QByteArray hugeJpegFourWaysPdf();

} // namespace hostilepdf
