// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_document_pool.h"

#include "documents/pdf_document_password.h"
#include "mupdf/pdf_engine.h"
#if defined(Q_OS_LINUX)
#include "children/pdf_child_document.h"
#endif

#include <fcntl.h>

#include <algorithm>

namespace sorin {

// Keeps a table of document copies and lends each to one worker at a time. claim() marks a slot
// busy and moves its document out; a worker whose claim came without a document gets one from
// openCopy(), then ends the claim with giveBack() or dropForGood(), which clear the busy mark. No
// method resizes the table, so a claim's slot number stays a valid index. close() empties the idle
// slots and leaves busy ones to giveBack().
PdfDocumentPool::PdfDocumentPool(const QString &path, int copies,
                                 std::shared_ptr<PdfRenderChildren> children,
                                 std::shared_ptr<const PdfDocumentPassword> password)
    : m_path(path), m_children(std::move(children)), m_password(std::move(password)),
      m_slots(size_t(copies))
{ }

PdfDocumentPool::~PdfDocumentPool() = default;

std::unique_ptr<PdfDocumentCopy> PdfDocumentPool::openCopy(QString *errorString, bool *locked)
{
    if (locked)
        *locked = false;
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        fd = m_file.descriptor();
    }
    if (fd < 0) {
        PdfDocumentFile file = PdfDocumentFile::open(m_path, errorString);
        if (!file.isValid())
            return nullptr;
        std::lock_guard lock(m_mutex);
        // Two threads can both find no file and open the path at once. The first to get here
        // stores its file; the other's is let go and it takes the stored descriptor, so that both
        // copies read the same file.
        if (!m_file.isValid())
            m_file = std::move(file);
        fd = m_file.descriptor();
    }
    // The file stays open while the pool lives: `fd` is valid outside the lock. The password's
    // bytes, too, live as long as the pool.
    const QByteArray &password = m_password ? m_password->bytes() : QByteArray();
#if defined(Q_OS_LINUX)
    if (m_children)
        return PdfChildDocument::open(m_children, fd, errorString, password, locked);
#endif
    // The engine gets a descriptor number of its own, apart from the one `m_file` holds.
    // Close-on-exec keeps it out of programs started later.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        if (errorString)
            *errorString = QStringLiteral("The file cannot be read: %1").arg(m_path);
        return nullptr;
    }
    return PdfEngineDocument::openFile(copy, errorString, password, locked);
}

void PdfDocumentPool::giveUpPageTree()
{
    std::lock_guard lock(m_mutex);
    m_pageTreeGivenUp = true;
}

int PdfDocumentPool::pageCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pageCount;
}

void PdfDocumentPool::setPageCount(int pageCount)
{
    std::lock_guard lock(m_mutex);
    m_pageCount = pageCount;
}

PdfDocumentPool::Claim PdfDocumentPool::claim(Purpose purpose)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return {};
    const auto isFree = [](const Slot &slot) { return !slot.busy && !slot.unusable; };
    // An open copy first: opening another costs a second reading of the file's structure. For a
    // fresh copy, one that is not open first: an open one is dropped by its claimer.
    auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot &slot) {
        // With slot 0 open and slot 1 not yet open, both free, FreshCopy takes slot 1 and AnyWork
        // slot 0.
        if (purpose == Purpose::FreshCopy)
            return isFree(slot) && !slot.document;
        return isFree(slot) && slot.document && (purpose == Purpose::AnyWork || slot.wantsPageTree);
    });
    // AnyWork falls back to a slot still to be opened, FreshCopy to an open one. PageTree has no
    // fallback: it gets an empty claim.
    if (found == m_slots.end() && purpose != Purpose::PageTree)
        found = std::find_if(m_slots.begin(), m_slots.end(), isFree);
    if (found == m_slots.end())
        return {};
    found->busy = true;
    Claim claimed;
    claimed.slot = int(found - m_slots.begin());
    claimed.document = std::move(found->document);
    claimed.sawCancel = found->sawCancel;
    return claimed;
}

void PdfDocumentPool::giveBack(Claim claim)
{
    std::unique_ptr<PdfDocumentCopy> closing;
    {
        std::lock_guard lock(m_mutex);
        // The claim must hold a slot: the -1 of an empty one would index far outside the table.
        Slot &slot = m_slots[size_t(claim.slot)];
        slot.busy = false;
        slot.sawCancel = claim.sawCancel;
        // Worked out before the moves below, which leave `claim.document` null. A claim given back
        // without a document wants no page tree.
        slot.wantsPageTree =
                claim.document && !m_pageTreeGivenUp && claim.document->needsPageTree();
        if (m_closed)
            closing = std::move(claim.document);
        else
            slot.document = std::move(claim.document);
    }
    // `closing` drops the copy here, outside the lock.
}

int PdfDocumentPool::dropForGood(Claim claim)
{
    claim.document.reset(); // outside the lock
    std::lock_guard lock(m_mutex);
    Slot &slot = m_slots[size_t(claim.slot)];
    slot.busy = false;
    slot.unusable = true;
    // Counted under the same lock as the mark, so two threads dropping the last two copies get 1
    // and 0, not the same number.
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(),
                             [](const Slot &s) { return !s.unusable; }));
}

int PdfDocumentPool::usableCopies() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(),
                             [](const Slot &s) { return !s.unusable; }));
}

int PdfDocumentPool::copiesWantingPageTree() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(), [this](const Slot &s) {
        // Slots keep the mark they got before giveUpPageTree(), so the pool's own flag is tested
        // too and the count falls to zero at once.
        return !s.busy && !s.unusable && s.document && s.wantsPageTree && !m_pageTreeGivenUp;
    }));
}

void PdfDocumentPool::close()
{
    std::vector<std::unique_ptr<PdfDocumentCopy>> idle;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (!m_slots[i].busy)
                idle.push_back(std::move(m_slots[i].document));
        }
    }
    // `idle` drops the copies here, outside the lock.
}

} // namespace sorin
