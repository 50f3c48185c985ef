// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/reader_launcher.h"

#include "pdf_document_loader.h"
#include "queue/pdf_rasteriser.h"
#include "screens/deferred_component.h"
#include "screens/reader_book.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {
constexpr int kTouch = 0;
constexpr int kSpread = 1;
} // namespace

ReaderLauncher::ReaderLauncher(QObject *parent) : QObject(parent)
{
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &ReaderLauncher::showPending);
}

ReaderLauncher::~ReaderLauncher()
{
    // Screens not shown have no owner but this; a shown one belongs to the view it is in.
    for (const Screen &screen : m_prepared)
        delete screen.item;
    delete m_pending.item;
}

void ReaderLauncher::setTouchScreen(DeferredComponent *component)
{
    setComponent(kTouch, component);
}

void ReaderLauncher::setSpreadScreen(DeferredComponent *component)
{
    setComponent(kSpread, component);
}

void ReaderLauncher::setComponent(int layout, DeferredComponent *component)
{
    if (component == m_components[size_t(layout)])
        return;
    m_components[size_t(layout)] = component;
    delete m_prepared[size_t(layout)].item;
    m_prepared[size_t(layout)] = {};
    Q_EMIT screensChanged();
    prepare();
}

void ReaderLauncher::setPrepareSpread(bool spread)
{
    if (spread == m_prepareSpread)
        return;
    m_prepareSpread = spread;
    Q_EMIT prepareSpreadChanged();
    prepare();
}

void ReaderLauncher::setShowWithinMs(int ms)
{
    if (ms == m_showWithinMs)
        return;
    m_showWithinMs = ms;
    Q_EMIT showWithinMsChanged();
}

QQuickItem *ReaderLauncher::preparedScreen(bool spread) const
{
    return m_prepared[spread ? kSpread : kTouch].item;
}

void ReaderLauncher::componentComplete()
{
    m_complete = true;
    prepare();
}

void ReaderLauncher::prepare()
{
    disconnect(m_readyConnection);
    const int layout = m_prepareSpread ? kSpread : kTouch;
    DeferredComponent *component = m_components[size_t(layout)];
    // One screen at a time: none is made while one opens or is shown (its removal makes the next).
    if (!m_complete || !component || m_prepared[size_t(layout)].item || m_pending.item || m_shown)
        return;
    if (component->status() != QQmlComponent::Ready) {
        // Made once its compilation, begun after the window's first frame, has finished.
        if (component->status() != QQmlComponent::Error)
            m_readyConnection = connect(component, &DeferredComponent::statusChanged, this,
                                        &ReaderLauncher::prepare, Qt::QueuedConnection);
        return;
    }
    m_prepared[size_t(layout)] = make(layout);
    // And memory for its first pages' bitmaps, faulted in, and the render children that will read
    // the book, started, while the home screen waits.
    PdfRasteriser *rasteriser = PdfRasteriser::forObject(this);
    rasteriser->reserveBitmapMemory();
    rasteriser->prepareRenderChildren();
}

void ReaderLauncher::prepareAfterNextFrame(QQuickWindow *window)
{
    disconnect(m_frameConnection);
    if (!window) {
        QMetaObject::invokeMethod(this, &ReaderLauncher::prepare, Qt::QueuedConnection);
        return;
    }
    // frameSwapped may come from the render thread: hop to this object's thread.
    m_frameConnection =
            connect(window, &QQuickWindow::frameSwapped, this, &ReaderLauncher::prepare,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

ReaderLauncher::Screen ReaderLauncher::make(int layout)
{
    DeferredComponent *deferred = m_components[size_t(layout)];
    QQmlComponent *component = deferred ? deferred->component() : nullptr;
    if (!component)
        return {};
    auto *book = new ReaderBook;
    QObject *object = component->createWithInitialProperties(
            {{u"book"_s, QVariant::fromValue(book)}}, qmlContext(this));
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (object)
            qWarning("A reader screen must be an Item");
        else
            qWarning().noquote() << component->errorString();
        delete object;
        delete book;
        return {};
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    book->setParent(item);
    return {item, book};
}

void ReaderLauncher::open(const QString &path, const QString &name, bool spread)
{
    // A second screen would stack on the first, and both would share the one reader state.
    if (busy())
        return;
    const int layout = spread ? kSpread : kTouch;
    Screen screen = std::exchange(m_prepared[size_t(layout)], {});
    if (!screen.item)
        screen = make(layout);
    if (!screen.item) {
        Q_EMIT openFailed();
        return;
    }
    m_pending = screen;
    Q_EMIT busyChanged();
    screen.book->setBook(path, name);
    watchOpening();
}

void ReaderLauncher::watchOpening()
{
    ReaderBook *book = m_pending.book;
    PdfDocumentLoader *document = book->document();
    if (!document) {
        showPending();
        return;
    }
    // Watched while it is pending and, once shown, for as long as it is shown: a shown book may
    // turn out to be locked (its opening outlasted showWithinMs, or its file changed).
    m_documentConnection = connect(document, &PdfDocumentLoader::statusChanged, this,
                                   [this, book] { documentStatusChanged(book); });
    if (document->status() == PdfDocumentLoader::Loading)
        m_showTimer.start(m_showWithinMs);
    else
        documentStatusChanged(book);
}

void ReaderLauncher::documentStatusChanged(ReaderBook *book)
{
    PdfDocumentLoader *document = book ? book->document() : nullptr;
    if (!document)
        return;
    const bool pending = book == m_pending.book;
    switch (document->status()) {
    case PdfDocumentLoader::Loading:
        return;
    case PdfDocumentLoader::Ready:
        if (book == m_lockedBook)
            settlePassword();
        if (pending)
            showPending();
        return;
    case PdfDocumentLoader::Locked:
        // A pending screen waits for the password rather than being shown empty.
        if (pending)
            m_showTimer.stop();
        askPassword(book);
        return;
    case PdfDocumentLoader::Error:
    case PdfDocumentLoader::Closed:
        if (book == m_lockedBook)
            settlePassword();
        // A shown screen tells of its own failure (its strip's openFailed).
        if (pending) {
            dropPending();
            Q_EMIT openFailed();
        }
        return;
    }
}

void ReaderLauncher::askPassword(ReaderBook *book)
{
    const bool alreadyAsking = m_asking;
    m_lockedBook = book;
    m_asking = true;
    m_refused = book->document()->passwordRefused();
    m_checking = false;
    // The children that tried the book have ended: new ones start while the user types, so that
    // the page shows as fast once the password is given as for any book.
    PdfRasteriser::forObject(this)->prepareRenderChildren();
    Q_EMIT passwordStateChanged();
    if (!alreadyAsking)
        Q_EMIT passwordWanted();
}

void ReaderLauncher::settlePassword()
{
    if (!m_asking)
        return;
    m_asking = false;
    m_refused = false;
    m_checking = false;
    m_lockedBook = nullptr;
    Q_EMIT passwordStateChanged();
    Q_EMIT passwordSettled();
}

QString ReaderLauncher::lockedName() const
{
    return m_asking && m_lockedBook ? m_lockedBook->name() : QString();
}

void ReaderLauncher::unlock(const QString &password)
{
    PdfDocumentLoader *document = m_lockedBook ? m_lockedBook->document() : nullptr;
    if (!m_asking || !document || m_checking)
        return;
    m_checking = true;
    Q_EMIT passwordStateChanged();
    document->unlock(password);
}

void ReaderLauncher::cancelUnlock()
{
    if (!m_asking)
        return;
    ReaderBook *book = m_lockedBook;
    settlePassword();
    if (book && book == m_pending.book)
        dropPending();
    else if (book && book == m_shownBook)
        Q_EMIT leaveReader();
}

void ReaderLauncher::showPending()
{
    m_showTimer.stop();
    m_shownDocumentConnection = std::exchange(m_documentConnection, {});
    const Screen screen = std::exchange(m_pending, {});
    QQuickItem *item = screen.item;
    if (!item)
        return;
    m_shown = item;
    m_shownBook = screen.book;
    connect(item, &QQuickItem::parentChanged, this, [this, item](QQuickItem *parent) {
        if (parent) {
            // The view that shows it owns it from now on, and deletes it with itself.
            item->setParent(parent);
            m_window = parent->window();
            return;
        }
        // Out of the view: the next book gets a new screen, made after the home screen's frame.
        disconnect(m_shownDocumentConnection);
        if (m_lockedBook && m_lockedBook == m_shownBook)
            settlePassword();
        m_shown = nullptr;
        m_shownBook = nullptr;
        item->deleteLater();
        Q_EMIT busyChanged();
        prepareAfterNextFrame(m_window);
    });
    Q_EMIT showScreen(item);
}

void ReaderLauncher::dropPending()
{
    m_showTimer.stop();
    disconnect(m_documentConnection);
    if (m_lockedBook && m_lockedBook == m_pending.book)
        settlePassword();
    if (!m_pending.item)
        return;
    m_pending.item->deleteLater();
    m_pending = {};
    Q_EMIT busyChanged();
}

} // namespace sorin
