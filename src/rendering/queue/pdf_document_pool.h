// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "documents/pdf_document_copy.h"
#include "documents/pdf_document_file.h"
#include "sorin_app_export.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sorin {

class PdfDocumentPassword;
class PdfRenderChildren;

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
        std::unique_ptr<PdfDocumentCopy> document;
        /// A render on this copy was stopped part-way (its rendering library state is then less
        /// sure).
        bool sawCancel = false;
        explicit operator bool() const { return slot >= 0; }
    };
    enum class Purpose {
        AnyWork, ///< an open copy that is free, else one to open
        PageTree, ///< an open copy that is free and has not read its page tree
        /// A free copy that is not open, else any free one, to be opened afresh: for a render
        /// tried again after a failure that need not last, which another open copy may share.
        FreshCopy,
    };

    /// A pool of at most `copies` copies of the document at `path`: one per render thread. With
    /// `children`, each copy is held by a render child of theirs; without, in this process.
    /// Every copy is opened with `password` (the book's, when it has one).
    PdfDocumentPool(const QString &path, int copies,
                    std::shared_ptr<PdfRenderChildren> children = nullptr,
                    std::shared_ptr<const PdfDocumentPassword> password = nullptr);
    ~PdfDocumentPool();

    QString path() const { return m_path; }
    /// Opens a copy of the document: the first opens the file, and every copy after it (a new
    /// child started for one that was lost among them) reads that same open file, whatever has
    /// become of its name since. Null, with `errorString`, when it cannot be opened (`locked`
    /// set when for want of the right password). Called on a render thread, outside the lock but
    /// for taking the file.
    std::unique_ptr<PdfDocumentCopy> openCopy(QString *errorString, bool *locked = nullptr);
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
    /// A copy was lost reading its page tree: no copy reads it again, since the next would be
    /// lost the same way (each look-up then reads the part of the tree it needs).
    void giveUpPageTree();
    /// The document closes: copies not claimed are destroyed now (outside the lock), claimed ones
    /// when they are given back. To be called on a render thread: the GUI thread never calls the
    /// rendering library.
    void close();

private:
    // The worker counts what it does on these copies, and the probe reads the counts.
    friend class PdfRenderWorker;
    friend class PdfRenderQueueProbe;

    struct Slot
    {
        std::unique_ptr<PdfDocumentCopy> document;
        bool busy = false;
        bool unusable = false;
        bool sawCancel = false;
        bool wantsPageTree = false;
    };

    const QString m_path;
    const std::shared_ptr<PdfRenderChildren> m_children;
    const std::shared_ptr<const PdfDocumentPassword> m_password; ///< null: none given
    /// How many renders have started, and page trees been read, on these copies (atomic: counted
    /// on the render threads without the lock).
    std::atomic<int> m_rendersStarted{0};
    std::atomic<int> m_pageTreesRead{0};
    mutable std::mutex m_mutex; ///< guards the fields below
    PdfDocumentFile m_file;
    bool m_pageTreeGivenUp = false;
    std::vector<Slot> m_slots;
    int m_pageCount = 0;
    bool m_closed = false;
};

} // namespace sorin
