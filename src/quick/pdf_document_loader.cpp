// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf_document_loader.h"

#include "documents/pdf_document_password.h"
#include "pdf_file_watch.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"
#include "timing_trace.h"

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace sorin {

PdfDocumentLoader::PdfDocumentLoader(QObject *parent) : QObject(parent) { }

PdfDocumentLoader::~PdfDocumentLoader() = default;

void PdfDocumentLoader::setPath(const QString &path)
{
    if (path == m_path && m_attempted)
        return;
    m_path = path;
    // Another book: the password of the last one is let go.
    m_password.reset();
    Q_EMIT pathChanged();
    if (!m_deferred)
        open();
}

void PdfDocumentLoader::setFocusPage(int pageNumber)
{
    if (pageNumber == m_focusPage)
        return;
    m_focusPage = pageNumber;
    if (m_queue)
        m_queue->setFocusPage(pageNumber);
    if (m_reopening)
        m_reopening->setFocusPage(pageNumber);
    // A page turn looks at the file too, in case its change was not noticed.
    if (m_watch)
        m_watch->look();
    Q_EMIT focusPageChanged();
}

void PdfDocumentLoader::unlock(const QString &password)
{
    m_password = std::make_shared<const PdfDocumentPassword>(password);
    reopen();
}

void PdfDocumentLoader::reopen()
{
    if (!m_deferred)
        open();
}

void PdfDocumentLoader::classBegin()
{
    m_deferred = true;
}

void PdfDocumentLoader::componentComplete()
{
    m_deferred = false;
    open();
}

void PdfDocumentLoader::open()
{
    // The old document closes (its queue stops and lets go of it) before the new one opens.
    m_attempted = true;
    stopWatching();
    delete m_queue;
    m_queue = nullptr;
    m_errorString.clear();
    setPageCount(0);
    if (m_path.isEmpty()) {
        m_status = Closed;
        Q_EMIT statusChanged();
        return;
    }
    m_status = Loading;
    traceTiming("document opening");
    // The file is stamped before it is opened: a change after the stamp is seen, at worst one
    // that came before the opening read the file, which then opens once more.
    m_watch = new PdfFileWatch(m_path, this);
    connect(m_watch, &PdfFileWatch::changed, this, &PdfDocumentLoader::onFileChanged);
    connect(m_watch, &PdfFileWatch::settled, this, &PdfDocumentLoader::reopenChangedFile);
    m_queue = new PdfRenderQueue(m_path, PdfRasteriser::forObject(this), this, m_focusPage,
                                 m_password);
    connect(m_queue, &PdfRenderQueue::stateChanged, this, &PdfDocumentLoader::onQueueStateChanged);
    Q_EMIT statusChanged();
}

void PdfDocumentLoader::onQueueStateChanged()
{
    switch (m_queue->state()) {
    case PdfRenderQueue::State::Opening:
        return;
    case PdfRenderQueue::State::Open: {
        // A document without a single page has nothing to read: it takes the open-failure path,
        // so the user is told instead of looking at an empty strip.
        if (m_queue->pageCount() <= 0) {
            fail(u"The document has no pages"_s);
            return;
        }
        // Ready first: a reader screen waiting for its document is shown now, and lays the
        // pages out in the window when their count follows.
        m_status = Ready;
        const PdfRenderQueue *queue = m_queue;
        const int pageCount = m_queue->pageCount();
        Q_EMIT statusChanged();
        if (m_queue == queue && m_status == Ready) // not reopened from a handler meanwhile
            setPageCount(pageCount);
        return;
    }
    case PdfRenderQueue::State::Failed:
        fail(m_queue->errorString());
        return;
    case PdfRenderQueue::State::Locked:
        // Not a failure: the reader asks for the password, and nothing goes to the debug log.
        m_status = Locked;
        Q_EMIT statusChanged();
        return;
    }
}

void PdfDocumentLoader::onFileChanged()
{
    traceTiming("document file changed");
    if (m_queue)
        m_queue->stopForChangedFile();
    // A reopening under way read a file that is changing again: it starts over once it settles.
    delete m_reopening;
    m_reopening = nullptr;
}

void PdfDocumentLoader::reopenChangedFile()
{
    delete m_reopening;
    m_watch->restart();
    traceTiming("document reopening");
    // The same way as the first opening: the same render children, limits and file checks, and
    // the password kept, so that the reader asks again only if it no longer unlocks the book.
    m_reopening = new PdfRenderQueue(m_path, PdfRasteriser::forObject(this), this, m_focusPage,
                                     m_password);
    connect(m_reopening, &PdfRenderQueue::stateChanged, this,
            &PdfDocumentLoader::onReopenStateChanged);
}

void PdfDocumentLoader::onReopenStateChanged()
{
    if (m_reopening->state() == PdfRenderQueue::State::Opening)
        return;
    // The old queue goes once the views have moved to the new one: until then its bitmaps stand
    // in for the pages being drawn anew.
    std::unique_ptr<PdfRenderQueue> old(
            std::exchange(m_queue, std::exchange(m_reopening, nullptr)));
    disconnect(old.get(), nullptr, this, nullptr);
    onQueueStateChanged();
}

void PdfDocumentLoader::stopWatching()
{
    delete m_reopening;
    m_reopening = nullptr;
    delete m_watch;
    m_watch = nullptr;
}

void PdfDocumentLoader::setPageCount(int pageCount)
{
    if (pageCount == m_pageCount)
        return;
    m_pageCount = pageCount;
    Q_EMIT pageCountChanged();
}

void PdfDocumentLoader::fail(const QString &message)
{
    // A book that cannot be read is not followed further: the reader leaves it.
    stopWatching();
    m_status = Error;
    m_errorString = message;
    Q_EMIT statusChanged();
    Q_EMIT failed(message);
}

PdfDocumentLink::PdfDocumentLink(QObject *owner, std::function<void()> statusChanged,
                                 std::function<void()> gone)
    : m_owner(owner), m_statusChanged(std::move(statusChanged)), m_gone(std::move(gone))
{ }

bool PdfDocumentLink::setLoader(PdfDocumentLoader *loader)
{
    if (loader == m_loader)
        return false;
    QObject::disconnect(m_statusConnection);
    QObject::disconnect(m_goneConnection);
    m_loader = loader;
    if (loader) {
        m_statusConnection = QObject::connect(loader, &PdfDocumentLoader::statusChanged, m_owner,
                                              [this] { m_statusChanged(); });
        m_goneConnection =
                QObject::connect(loader, &QObject::destroyed, m_owner, [this] { m_gone(); });
    }
    return true;
}

} // namespace sorin
