// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

#include <functional>
#include <memory>

namespace sorin {

class PdfDocumentPassword;
class PdfFileWatch;
class PdfRenderQueue;

/// Opens one PDF file off the GUI thread and keeps it open while the loader exists; the page
/// views and textures of that document work through it.
///
/// It follows the file at its path (PdfFileWatch): from the first sign that the file has changed
/// nothing more is read from the open document (the pages on screen stay), and once the file has
/// stood still the book is opened again the way it was first opened, in a new render queue that
/// replaces the old one when it is open (the status stays Ready, and statusChanged tells the
/// views to follow) or has failed (the status becomes Error and `failed` is emitted). A book
/// deleted from its path goes on being read from the open file.
class SORIN_APP_EXPORT PdfDocumentLoader : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    /// The file to open. Setting another path closes the open document and opens the new one.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged FINAL)
    /// Loading until the file has been opened (or found unusable), then Ready or Error; Closed
    /// while the path is empty (a reader screen made before its book was picked); Locked when the
    /// book is locked by a password that was not given (unlock), or not the right one.
    Q_PROPERTY(sorin::PdfDocumentLoader::Status status READ status NOTIFY statusChanged FINAL)
    /// The number of pages once Ready; 0 before, and after an Error.
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged FINAL)
    /// Why the file could not be opened (empty unless the status is Error).
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged FINAL)
    /// The page in view (1-based; 0 while none is): pages are rendered nearest to it first, its
    /// neighbours ahead of time, and work far from it stops.
    Q_PROPERTY(int focusPage READ focusPage WRITE setFocusPage NOTIFY focusPageChanged FINAL)
    /// Locked with a password given: the one given does not unlock the book.
    Q_PROPERTY(bool passwordRefused READ passwordRefused NOTIFY statusChanged FINAL)
public:
    enum Status { Loading, Ready, Error, Closed, Locked };
    Q_ENUM(Status)

    explicit PdfDocumentLoader(QObject *parent = nullptr);
    ~PdfDocumentLoader() override;

    QString path() const { return m_path; }
    void setPath(const QString &path);
    Status status() const { return m_status; }
    int pageCount() const { return m_pageCount; }
    QString errorString() const { return m_errorString; }
    int focusPage() const { return m_focusPage; }
    void setFocusPage(int pageNumber);
    bool passwordRefused() const { return m_status == Locked && m_password; }

    /// Opens the book again with `password`, which the loader keeps for as long as the book is
    /// open (until the path changes or the loader goes) and gives every copy of the document.
    void unlock(const QString &password);
    /// Opens the book again from its path, as a first open does, with the password kept (when
    /// the book had one).
    void reopen();

    /// The queue of the document being opened, open or found unusable; null before a path is set
    /// and when it is empty. A new one comes with every change of path, and with every reopening
    /// of a changed file once the new one has opened or failed.
    PdfRenderQueue *renderQueue() const { return m_queue; }

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void pathChanged();
    void statusChanged();
    void pageCountChanged();
    void focusPageChanged();
    /// The file cannot be opened; emitted once per path, with the reason.
    void failed(const QString &message);

private:
    void open();
    void onQueueStateChanged();
    void onFileChanged();
    void reopenChangedFile();
    void onReopenStateChanged();
    void stopWatching();
    void fail(const QString &message);
    void setPageCount(int pageCount);

    QString m_path;
    Status m_status = Loading;
    int m_pageCount = 0;
    QString m_errorString;
    int m_focusPage = 0;
    /// The book's password, while the book is open with one; shared with its render queue.
    std::shared_ptr<const PdfDocumentPassword> m_password;
    bool m_deferred = false; ///< between classBegin and componentComplete
    bool m_attempted = false; ///< m_path has been opened (or found empty)
    PdfRenderQueue *m_queue = nullptr;
    /// The changed file opening again; it replaces m_queue once it has opened or failed.
    PdfRenderQueue *m_reopening = nullptr;
    PdfFileWatch *m_watch = nullptr;
};

/// How a page view or texture follows its document loader: it is told when the loader's status
/// changes (the document opened, failed or was replaced) and when the loader goes away.
class SORIN_APP_EXPORT PdfDocumentLink
{
public:
    /// `statusChanged` and `gone` are called in `owner`'s context.
    PdfDocumentLink(QObject *owner, std::function<void()> statusChanged,
                    std::function<void()> gone);

    PdfDocumentLoader *loader() const { return m_loader; }
    /// Follows `loader` (may be null) instead; false when it is the one already followed.
    bool setLoader(PdfDocumentLoader *loader);

private:
    QObject *m_owner;
    std::function<void()> m_statusChanged;
    std::function<void()> m_gone;
    QPointer<PdfDocumentLoader> m_loader;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_goneConnection;
};

} // namespace sorin
