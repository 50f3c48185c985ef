// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "documents/pdf_document_copy.h"
#include "mupdf/pdf_render_cookie.h"
#include "sorin_engine_export.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace sorin {

/// One PDF document opened by the rendering library, for use by one thread at a time.
///
/// This is the rasteriser's whole view of the rendering library: open, page count, page size in
/// points and render. Every instance has its own library context (sharing one bounded resource
/// store with all others), so two threads render in parallel when each has its own instance.
/// Nothing here reads more than the pages asked for: a document that claims millions of pages
/// costs no more to open than one that has ten (readPageTree, asked for when there is nothing else
/// to do, reads where the pages of a book of ordinary length lie).
class SORIN_ENGINE_EXPORT PdfEngineDocument : public PdfDocumentCopy
{
public:
    ~PdfEngineDocument() override;
    PdfEngineDocument(const PdfEngineDocument &) = delete;
    PdfEngineDocument &operator=(const PdfEngineDocument &) = delete;

    /// Opens the PDF file at `path`. A file that is missing, unreadable, not a PDF, damaged beyond
    /// repair or protected by a password gives null and sets `errorString`. A document without
    /// pages opens.
    static std::unique_ptr<PdfEngineDocument> open(const QString &path, QString *errorString);
    /// Opens the PDF file open as `fd`, which it takes and closes; it reads the file with pread,
    /// never moving the file's offset, so other copies may read the same open file. Fails as
    /// open does. A document locked by a user password opens with `password` (UTF-8, 0-terminated)
    /// when it is that password or the owner's; otherwise it fails with `locked` set. A document
    /// with only an owner password opens without one.
    static std::unique_ptr<PdfEngineDocument> openFile(int fd, QString *errorString,
                                                       const QByteArray &password = QByteArray(),
                                                       bool *locked = nullptr);

    int pageCount() const override { return m_pageCount; }
    std::optional<QSizeF> readPageSize(int pageIndex) override { return pageSize(pageIndex); }
    QImage renderPage(int pageIndex, QSize pixelSize, bool antialias, QRect region,
                      QImage::Format format, PdfRenderCookie *cookie) override;

    /// The size in points of the page at 0-based `pageIndex` (its crop box, rotated, in user
    /// units), or nothing when the page cannot be loaded or has no usable size.
    std::optional<QSizeF> pageSize(int pageIndex, QString *errorString = nullptr);

    /// Renders the page at `pageIndex` stretched to exactly `pixelSize`, on opaque white, with or
    /// without antialiasing; with a `region`, only that part of the `pixelSize` bitmap, as a
    /// bitmap of the region's size. Gives a null image when the page cannot be rendered, the bitmap
    /// cannot be allocated, or `cookie` was aborted; `errorString` says which.
    QImage render(int pageIndex, QSize pixelSize, bool antialias, PdfRenderCookie *cookie = nullptr,
                  QString *errorString = nullptr, QRect region = QRect());

    /// Whether the last render() or pageSize() failed for want of memory: the rendering library's
    /// shared limit was reached (perhaps by another thread's work), the system refused memory, or
    /// a buffer could not be allocated. Such a failure may not last; the library's state of this
    /// document may have been left incomplete by it, so a caller retries on a fresh copy.
    bool ranOutOfMemory() const override { return m_outOfMemory; }

    /// Books of up to this many pages have their page tree read ahead.
    static constexpr int kPageTreeReadLimit = 5000;
    /// Books of up to `pages` pages have their page tree read ahead: a copy in a render child
    /// reads the tree of a book of any length, as that costs the reader nothing.
    void setPageTreeReadLimit(int pages) { m_pageTreeReadLimit = pages; }
    /// Whether readPageTree would read anything: not yet read, and a book of more than one page
    /// and at most the page tree read limit.
    bool needsPageTree() const override;
    /// Reads where every page of the book lies, so that the first look-up of a page far into it
    /// (the last page, a page typed in) does not stop to walk the page tree: that walk reads the
    /// pages before it, about 20 ms for a thousand pages here. Once per document; a damaged tree
    /// is left to the look-up of each page, as before.
    void readPageTree() override;

private:
    struct Handles;
    explicit PdfEngineDocument(Handles *handles, int pageCount);
    QImage draw(int pageIndex, QSize pixelSize, QRect region, bool antialias,
                PdfRenderCookie *cookie, QString *errorString, bool *outOfMemory);

    Handles *m_handles;
    int m_pageCount;
    bool m_outOfMemory = false;
    bool m_pageTreeRead = false;
    int m_pageTreeReadLimit = kPageTreeReadLimit;
};

} // namespace sorin
