// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf/pdf_engine.h"
#include "sorin_app_export.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sorin {

/// The copies of one open document that the render threads work on, one thread per copy at a
/// time: which copy is free, which can no longer be used, and what the work on each left behind.
///
/// Its mutex guards the table of copies only. A worker claims a copy (it leaves the table with the
/// claim), opens, reads and renders it outside the lock, and gives it back; copies are opened and
/// destroyed outside the lock too. Shared by the GUI thread and the render threads; it lives as
/// long as a claim or the document's render queue holds it.
class SORIN_APP_EXPORT PdfDocumentPool
{
public:
    /// A copy claimed by one worker; `document` is null while the copy is not open yet (or was
    /// dropped for a doubtful state and is to be reopened).
    struct Claim
    {
        int slot = -1;
        std::unique_ptr<PdfEngineDocument> document;
        /// A render on this copy was stopped part-way (its rendering library state is then less
        /// sure).
        bool sawCancel = false;
        explicit operator bool() const { return slot >= 0; }
    };
    enum class Purpose {
        AnyWork, ///< an open copy that is free, else one to open
        PageTree, ///< an open copy that is free and has not read its page tree
    };

    /// A pool of at most `copies` copies of the document at `path`: one per render thread.
    PdfDocumentPool(const QString &path, int copies) : m_path(path), m_slots(size_t(copies)) { }

    QString path() const { return m_path; }
    /// The page count of the first copy opened; a further copy must have the same.
    int pageCount() const;
    void setPageCount(int pageCount);

    /// Takes a free, usable copy for `purpose`; a claim without a slot when there is none.
    Claim claim(Purpose purpose);
    /// Puts the claimed copy back. A copy given back after close() is destroyed, outside the lock.
    void giveBack(Claim claim);
    /// The claimed copy cannot be used (the file changed after the first copy was opened): it is
    /// never claimed again. Gives how many usable copies are left.
    int dropForGood(Claim claim);
    /// How many copies can still be used.
    int usableCopies() const;
    /// How many free, open copies have not read their page tree.
    int copiesWantingPageTree() const;
    /// The document closes: copies not claimed are destroyed now (outside the lock), claimed ones
    /// when they are given back. To be called on a render thread: the GUI thread never calls the
    /// rendering library.
    void close();

    /// How many renders have started, and page trees been read, on these copies.
    std::atomic<int> rendersStarted{0};
    std::atomic<int> pageTreesRead{0};

private:
    struct Slot
    {
        std::unique_ptr<PdfEngineDocument> document;
        bool busy = false;
        bool unusable = false;
        bool sawCancel = false;
        bool wantsPageTree = false;
    };

    const QString m_path;
    mutable std::mutex m_mutex; ///< guards the fields below
    std::vector<Slot> m_slots;
    int m_pageCount = 0;
    bool m_closed = false;
};

} // namespace sorin
