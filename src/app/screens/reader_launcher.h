// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "screens/deferred_component.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQuickItem;
class QQuickWindow;

namespace sorin {

class PdfDocumentLoader;
class ReaderBook;

/// Opens a picked book in a reader screen. The screen of the running platform's layout is made
/// ahead, while the home screen is idle, so that a pick only hands it the book: making a reader
/// screen costs tens of milliseconds of the GUI thread, which would otherwise come between the
/// pick and the page. The screen is shown once its document is open, so that its first frame
/// already asks for the page in view; a document that takes longer than `showWithinMs` to open
/// is shown opening. A file that fails to open before its screen is shown leaves the home screen
/// in place and `openFailed` is emitted. A shown screen is deleted when it leaves the view, and
/// the next one is made after the frame that shows the home screen again. One book at a time: a
/// book asked for while another is opening or open is not opened.
///
/// A book locked by a password (found as it opens, or as a shown book's changed file opens
/// again) asks for it: `passwordWanted` is emitted, the password dialog calls unlock with what was
/// typed, and the book opens again with it, until it opens (`passwordSettled`) or the user
/// cancels, which leaves the book closed and the home screen shown.
class SORIN_APP_EXPORT ReaderLauncher : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The reader screen with one page at a time, and the one with two facing pages. Each takes a
    /// required `book` (a ReaderBook) and declares the signal `openFailed()`.
    Q_PROPERTY(sorin::DeferredComponent *touchScreen READ touchScreen WRITE setTouchScreen NOTIFY
                       screensChanged FINAL)
    Q_PROPERTY(sorin::DeferredComponent *spreadScreen READ spreadScreen WRITE setSpreadScreen NOTIFY
                       screensChanged FINAL)
    /// Which layout is made ahead: the one the running platform opens books in.
    Q_PROPERTY(bool prepareSpread READ prepareSpread WRITE setPrepareSpread NOTIFY
                       prepareSpreadChanged FINAL)
    /// How long a screen waits for its document to open before it is shown anyway.
    Q_PROPERTY(int showWithinMs READ showWithinMs WRITE setShowWithinMs NOTIFY showWithinMsChanged
                       FINAL)
    /// The name of the book whose password is asked for (empty while none is).
    Q_PROPERTY(QString lockedName READ lockedName NOTIFY passwordStateChanged FINAL)
    /// The password last given does not unlock the book.
    Q_PROPERTY(bool passwordRefused READ passwordRefused NOTIFY passwordStateChanged FINAL)
    /// A password given is being tried: the book opens again with it.
    Q_PROPERTY(bool checkingPassword READ checkingPassword NOTIFY passwordStateChanged FINAL)
    /// A book is opening, or its screen is in the view.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
public:
    static constexpr int kShowWithinMs = 100;

    explicit ReaderLauncher(QObject *parent = nullptr);
    ~ReaderLauncher() override;

    DeferredComponent *touchScreen() const { return m_components[0]; }
    void setTouchScreen(DeferredComponent *component);
    DeferredComponent *spreadScreen() const { return m_components[1]; }
    void setSpreadScreen(DeferredComponent *component);
    bool prepareSpread() const { return m_prepareSpread; }
    void setPrepareSpread(bool spread);
    int showWithinMs() const { return m_showWithinMs; }
    void setShowWithinMs(int ms);
    bool busy() const { return m_pending.item || m_shown; }

    /// Opens `path` (shown as `name`) in the reader of one page or of two facing pages; does
    /// nothing while another book is opening or open.
    Q_INVOKABLE void open(const QString &path, const QString &name, bool spread);

    QString lockedName() const;
    bool passwordRefused() const { return m_asking && m_refused; }
    bool checkingPassword() const { return m_asking && m_checking; }
    /// Opens the locked book again with `password` (nothing while no password is asked for).
    Q_INVOKABLE void unlock(const QString &password);
    /// The user gave up on the locked book: it closes, and the home screen is shown.
    Q_INVOKABLE void cancelUnlock();

    /// The screen made ahead for the layout, not shown yet (nullptr while there is none).
    QQuickItem *preparedScreen(bool spread) const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void screensChanged();
    void prepareSpreadChanged();
    void showWithinMsChanged();
    void busyChanged();
    /// The screen is ready to be shown: push it onto the navigator.
    void showScreen(QQuickItem *screen);
    /// The book failed to open before its screen was shown.
    void openFailed();
    /// A book is locked by a password: show the password dialog.
    void passwordWanted();
    /// The locked book opened, or was given up: the password dialog closes.
    void passwordSettled();
    /// The password was not given for a book whose screen is shown: leave it for the home screen.
    void leaveReader();
    void passwordStateChanged();

private:
    struct Screen
    {
        QPointer<QQuickItem> item;
        QPointer<ReaderBook> book;
    };

    void setComponent(int layout, DeferredComponent *component);
    void prepare();
    void prepareAfterNextFrame(QQuickWindow *window);
    Screen make(int layout);
    void watchOpening();
    void documentStatusChanged(ReaderBook *book);
    void showPending();
    void dropPending();
    void askPassword(ReaderBook *book);
    void settlePassword();

    std::array<QPointer<DeferredComponent>, 2> m_components;
    std::array<Screen, 2> m_prepared;
    Screen m_pending;
    QPointer<QQuickItem> m_shown;
    QPointer<ReaderBook> m_shownBook;
    QPointer<QQuickWindow> m_window;
    bool m_prepareSpread = false;
    bool m_complete = false;
    int m_showWithinMs = kShowWithinMs;
    QTimer m_showTimer;
    QMetaObject::Connection m_readyConnection;
    QMetaObject::Connection m_documentConnection;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_shownDocumentConnection;
    // The password asked for: of the pending book, or of the shown one.
    QPointer<ReaderBook> m_lockedBook;
    bool m_asking = false;
    bool m_refused = false;
    bool m_checking = false;
};

} // namespace sorin
