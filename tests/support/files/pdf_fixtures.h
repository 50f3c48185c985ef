// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Small PDF files for the rasteriser's tests, made on the spot: books written with QPdfWriter and
// hand-written files for the odd cases (no pages, a password, a lying page count, a page missing).

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace pdftest {

/// Where every page of a book has its black mark, in points from the page's top-left corner.
inline constexpr QRectF kMark{50, 50, 100, 100};

/// Writes `bytes` to the file at `path`; false if it could not be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

/// Writes a book with one page per size (in points) and a black square at kMark on each page.
bool writeBook(const QString &path, const QList<QSizeF> &pageSizes);

/// A PDF from numbered objects (object i + 1 is objects[i]; object 1 must be the catalog), with
/// a correct cross-reference table.
QByteArray handWrittenPdf(const QList<QByteArray> &objects, const QByteArray &trailerExtra = {});

/// A well-formed document without pages.
QByteArray zeroPagePdf();

/// One page, protected by a user password (standard security handler, 40-bit RC4). The empty
/// password does not open it.
QByteArray encryptedPdf();

/// One real page in a page tree that claims 1,410,065,407.
QByteArray pageCountBombPdf();

/// Three pages, of which the second cannot be loaded: its place in the page tree is held by a
/// branch that claims one page and holds only itself. The rendering library walks into the loop
/// and gives up on that page whatever its version (an empty branch there, by contrast, newer
/// versions read past, finding the page count wrong instead).
QByteArray brokenMiddlePagePdf();

/// A page tree that is one list claiming three pages, of which the last is an empty branch: the
/// list's length alone does not make the claim true.
QByteArray emptyLastBranchPdf();

/// One 200 x 300 page with a black square at kMark (its content stream, object 4), followed by
/// `fillers` small objects; the cross-reference entry of object 4 points at object 5. Opening it
/// reads nothing wrong; the first render finds the wrong object where its content should be and
/// the rendering library rebuilds the whole table by reading every object in the file (about a
/// tenth of a second per 30,000 fillers), then draws the page.
QByteArray misplacedContentPdf(int fillers);

/// The colour that fills page `index` (0-based) of a coloured book; neighbouring pages differ.
QColor pageColour(qsizetype index);

/// A book with one page per size (in points), each filled edge to edge with pageColour(i), so
/// that a screenshot tells every page's paper apart. Written by hand: a book of thousands of pages
/// takes no time to make.
QByteArray colouredBook(const QList<QSizeF> &pageSizes);

/// The page sizes of book.pdf.
extern const QList<QSizeF> kBookSizes;

/// Writes the files the tests open into `dir`:
/// - book.pdf: kBookSizes, a mark on each page;
/// - no-xref.pdf: book.pdf without its cross-reference table and trailer (repairable);
/// - header-only.pdf: the first 16 bytes of book.pdf;
/// - zero-pages.pdf, encrypted.pdf, count-bomb.pdf, broken-page.pdf, empty-last-branch.pdf: the
///   hand-written files above;
/// - text.pdf, binary.pdf: not PDF files; empty.pdf: no bytes; folder.pdf: a directory.
bool writeAll(const QString &dir);

} // namespace pdftest
