// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Small PDF files for the rasteriser's tests, made on the spot: books written with QPdfWriter and
// hand-written files for the odd cases (no pages, a password, a lying page count, a page missing).

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>

#include <iterator>

namespace pdftest {

using namespace Qt::StringLiterals;

/// Where every page of a book has its black mark, in points from the page's top-left corner.
inline constexpr QRectF kMark{50, 50, 100, 100};

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Writes a book with one page per size (in points) and a black square at kMark on each page.
inline bool writeBook(const QString &path, const QList<QSizeF> &pageSizes)
{
    QPdfWriter writer(path);
    writer.setResolution(72); // one painter unit is one point
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pageSizes.value(0), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pageSizes.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(
                    QPageSize(pageSizes[i], QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.newPage();
        }
        painter.fillRect(kMark, Qt::black);
    }
    return painter.end();
}

/// A PDF from numbered objects (object i + 1 is objects[i]; object 1 must be the catalog), with
/// a correct cross-reference table.
inline QByteArray handWrittenPdf(const QList<QByteArray> &objects, const QByteArray &trailerExtra = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R "
            + trailerExtra + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

/// A well-formed document without pages.
inline QByteArray zeroPagePdf()
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [] /Count 0 >>"});
}

/// One page, protected by a user password (standard security handler, 40-bit RC4). The empty
/// password does not open it.
inline QByteArray encryptedPdf()
{
    const QByteArray key32 = QByteArray(32, '\x5a').toHex();
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                           "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + key32 + "> /U <" + key32
                                   + "> >>"},
                          "/Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef>"
                          "<0123456789abcdef0123456789abcdef>]");
}

/// One real page in a page tree that claims 1,410,065,407.
inline QByteArray pageCountBombPdf()
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1410065407 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"});
}

/// Three pages, of which the second cannot be loaded: its place in the page tree is held by an
/// empty branch that claims one page.
inline QByteArray brokenMiddlePagePdf()
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 5 0 R 4 0 R] /Count 3 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 250] >>",
                           "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 1 >>"});
}

/// A page tree that is one list claiming three pages, of which the last is an empty branch: the
/// list's length alone does not make the claim true.
inline QByteArray emptyLastBranchPdf()
{
    return handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                           "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>"});
}

/// One 200 x 300 page with a black square at kMark (its content stream, object 4), followed by
/// `fillers` small objects; the cross-reference entry of object 4 points at object 5. Opening it
/// reads nothing wrong; the first render finds the wrong object where its content should be and
/// the rendering library rebuilds the whole table by reading every object in the file (about a
/// tenth of a second per 30,000 fillers), then draws the page.
inline QByteArray misplacedContentPdf(int fillers)
{
    const QByteArray content = "0 0 0 rg 50 150 100 100 re f";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
                              "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n"
                                      + content + "\nendstream"};
    for (int i = 0; i < fillers; ++i)
        objects.append("<< /Filler [1 2 3 4 5 6 7 8 9 10] /Name /Padding >>");
    QByteArray pdf = handWrittenPdf(objects);
    const qsizetype fifth = pdf.indexOf("\n5 0 obj\n") + 1;
    // Entries are 20 bytes each, after "xref\n0 <count>\n"; object 0 comes first.
    const qsizetype table = pdf.indexOf("\n", pdf.lastIndexOf("xref\n0 ") + 5) + 1;
    pdf.replace(table + 4 * 20, 10, QByteArray::number(fifth).rightJustified(10, '0'));
    return pdf;
}

/// The colour that fills page `index` (0-based) of a coloured book; neighbouring pages differ.
inline QColor pageColour(qsizetype index)
{
    static constexpr QRgb palette[] = {0xFFD62728, 0xFF1F77B4, 0xFF2CA02C, 0xFF9467BD, 0xFFFF7F0E};
    return QColor::fromRgb(palette[index % std::size(palette)]);
}

/// A book with one page per size (in points), each filled edge to edge with pageColour(i), so
/// that a screenshot tells every page's paper apart. Written by hand: a book of thousands of pages
/// takes no time to make.
inline QByteArray colouredBook(const QList<QSizeF> &pageSizes)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (qsizetype i = 0; i < pageSizes.size(); ++i) {
        const QByteArray w = QByteArray::number(pageSizes[i].width());
        const QByteArray h = QByteArray::number(pageSizes[i].height());
        const QColor c = pageColour(i);
        const QByteArray content = QByteArray::number(c.redF(), 'f', 4) + ' '
                + QByteArray::number(c.greenF(), 'f', 4) + ' ' + QByteArray::number(c.blueF(), 'f', 4)
                + " rg 0 0 " + w + ' ' + h + " re f";
        const QByteArray page = QByteArray::number(objects.size() + 1);
        kids += page + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h + "] /Contents "
                        + QByteArray::number(objects.size() + 2) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                        + "\nendstream";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count "
            + QByteArray::number(pageSizes.size()) + " >>";
    return handWrittenPdf(objects);
}

/// The page sizes of book.pdf.
inline const QList<QSizeF> kBookSizes{{595, 842}, {842, 595}, {300, 420}};

/// Writes the files the tests open into `dir`:
/// - book.pdf: kBookSizes, a mark on each page;
/// - no-xref.pdf: book.pdf without its cross-reference table and trailer (repairable);
/// - header-only.pdf: the first 16 bytes of book.pdf;
/// - zero-pages.pdf, encrypted.pdf, count-bomb.pdf, broken-page.pdf, empty-last-branch.pdf: the
///   hand-written files above;
/// - text.pdf, binary.pdf: not PDF files; empty.pdf: no bytes; folder.pdf: a directory.
inline bool writeAll(const QString &dir)
{
    const QDir d(dir);
    if (!writeBook(d.filePath(u"book.pdf"_s), kBookSizes))
        return false;
    QFile bookFile(d.filePath(u"book.pdf"_s));
    if (!bookFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray book = bookFile.readAll();
    QByteArray binary(4096, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 251);
    return writeFile(d.filePath(u"no-xref.pdf"_s), book.left(book.lastIndexOf("xref")))
            && writeFile(d.filePath(u"header-only.pdf"_s), book.left(16))
            && writeFile(d.filePath(u"zero-pages.pdf"_s), zeroPagePdf())
            && writeFile(d.filePath(u"encrypted.pdf"_s), encryptedPdf())
            && writeFile(d.filePath(u"count-bomb.pdf"_s), pageCountBombPdf())
            && writeFile(d.filePath(u"broken-page.pdf"_s), brokenMiddlePagePdf())
            && writeFile(d.filePath(u"empty-last-branch.pdf"_s), emptyLastBranchPdf())
            && writeFile(d.filePath(u"text.pdf"_s), QByteArray("Dear reader,\n").repeated(200))
            && writeFile(d.filePath(u"binary.pdf"_s), binary)
            && writeFile(d.filePath(u"empty.pdf"_s), {})
            && d.mkpath(u"folder.pdf"_s);
}

} // namespace pdftest
