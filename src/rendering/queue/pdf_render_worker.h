// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/pdf_engine.h"
#include "queue/pdf_document_pool.h"
#include "queue/pdf_render_request.h"
#include "queue/pdf_render_scheduler.h"
#include "sorin_app_export.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace sorin {

/// What a render thread does with one piece of work of a document: claims a copy of it from the
/// pool, opens the copy when needed, calls the rendering library and gives the copy back.
///
/// Holds no lock while the rendering library works: the pool's lock is taken only to claim and
/// give back. Each call runs one piece of work and returns its result; the render queue hands the
/// work out and takes the results on the GUI thread.
class SORIN_APP_EXPORT PdfRenderWorker
{
public:
    struct Opened
    {
        bool ok = false;
        QString error;
        /// It failed for want of the book's password: none was given, or not the right one.
        bool locked = false;
        int pageCount = 0;
        int sizedPage = 0; ///< the page whose size was read with the opening
        std::optional<QSizeF> size;
    };
    struct PageSize
    {
        /// No copy could be used (see Rendered::lost); the size is to be read elsewhere.
        bool lost = false;
        int usableCopies = 0;
        std::optional<QSizeF> size;
    };
    struct Rendered
    {
        /// No copy could be used: the only free one failed to open as the first did (the file
        /// changed since). The work waits for another copy; `usableCopies` says how many are left.
        bool lost = false;
        int usableCopies = 0;
        QImage image; ///< null: the page could not be rendered, or the render was stopped
        bool aborted = false;
        /// Why a render that was not stopped has no bitmap. After a failure that may not last
        /// (out of memory, a lost copy, one on a copy that saw a render stopped part-way) the copy
        /// was dropped and is opened afresh for the next work.
        PdfRenderScheduler::Failure failure = PdfRenderScheduler::Failure::None;
    };

    explicit PdfRenderWorker(std::shared_ptr<PdfDocumentPool> pool) : m_pool(std::move(pool)) { }

    /// Opens the first copy of the document and reads the size of `focusPage` (clamped to the
    /// document's pages) with it: its view is laid out and asks for its bitmap the moment it is
    /// made, instead of a frame later when a size read would answer.
    Opened open(int focusPage);
    PageSize pageSize(int pageNumber);
    /// Renders `request` into its format (converted here, on the render thread, into the one the
    /// view draws), stopping early when `cookie` is aborted. A render tried again (`retrying`)
    /// runs on a copy opened for it: in a new child, with none of the memory an earlier page left.
    Rendered render(const PdfRenderRequest &request, PdfRenderCookie *cookie, bool retrying);
    /// Reads the page tree of a free copy that has not read it, so that a jump far into the book
    /// later does not wait for it.
    void readPageTree();

private:
    /// A claimed copy that is open (`fresh`: opened for this claim), or a claim without a slot
    /// (`usable` then says how many copies are left).
    PdfDocumentPool::Claim claimOpen(int *usable, bool fresh);

    std::shared_ptr<PdfDocumentPool> m_pool;
};

} // namespace sorin
