// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The whole interface in an offscreen window with fake platform services: what every test that
// drives the whole reader starts from. The file dialog is a fake that answers with a fixed book, or
// one the test gives (the real dialog-program dialog, for one).

#include "app/fake_platform.h"
#include "main.h"
#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "providers/pdf_provider.h"
#include "providers/pdf_state_provider.h"

#include <QList>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

namespace sorin::testing {

/// Waits until the window has drawn a frame after this call: what a real finger or wheel
/// waits for between two events.
bool nextFrame(QQuickWindow *window);

/// The interface in a window of `size` on `platform`.
struct Reader
{
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
    /// The fake file dialog, when the reader has one.
    FakeFileDialog *dialog = nullptr;
    RecordingDebugLog *log = nullptr;

    /// With `pdf` behind a fake file dialog.
    Reader(RunningPlatform::Kind platform, QSize size, const QString &pdf);
    /// With `fileDialog` as the file dialog (the reader takes it).
    Reader(RunningPlatform::Kind platform, QSize size, FileDialog *fileDialog);

    static FakeFileDialog *fakeDialogAnswering(const QString &pdf);

    // --- what is on screen ---

    PdfStateProvider *state() const { return PdfStateProvider::of(engine.get()); }
    PdfProvider *provider() const { return PdfProvider::of(engine.get()); }
    QObject *root() const { return engine->rootObjects().value(0); }
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return root()->findChild<T *>(name);
    }

    QQuickItem *navigator() const;
    int depth() const;
    /// Whether the navigator has finished moving between screens.
    bool settled() const;
    /// The reader screen while it is the one on top.
    QQuickItem *readerScreen() const;
    PdfDocumentLoader *document() const;
    QObject *viewState() const;
    qint64 currentPage() const { return provider()->currentPage(); }
    /// Whether the strip steps by the page width it measured.
    bool layoutSettled() const;
    /// The page indicator of the reader screen on top (a screen made ahead has one too).
    QString indicator() const;

    /// The open-failure dialog, made the first time a file fails to open.
    QObject *openFailedDialog() const;
    bool openFailedShown() const;
    QString messageBarText() const;
    QQuickItem *messageBarLabel() const;
    /// Whether no dialog program is running any more.
    bool dialogClosed() const;

    /// The visible page textures in the visual tree (list delegates have no object parent to find
    /// them by).
    QList<PdfTexture *> textures() const;
    /// The texture of page `page` while its list item exists.
    PdfTexture *texture(int page) const;
    /// Whether a texture showing page `page` has its bitmap.
    bool pageShown(int page) const;
    /// Whether the rasteriser has nothing left to do: no work queued and no thread busy.
    bool idle() const;

    static QRectF sceneRect(QQuickItem *item);

    // --- what a user does ---

    void tapHome();

    /// Taps the home screen and waits until the reader shows the document's page count.
    void open(qint64 expectedPages);
    /// Waits until the window is on screen, then opens the book as open() does: how a test of the
    /// open reader starts. False when either failed, the test having failed then.
    [[nodiscard]] bool showAndOpen(qint64 expectedPages);

    void firstPage();
    void lastPage();
    void goToPage(int page);
    /// The reader screen's close action, as its close button calls it.
    void close();

    /// Drags across the middle of the strip by `dx` pixels (positive: rightwards), one step a frame.
    /// A finger's slow drag by `dx`, held still before it lifts: it moves the pages by `dx` and
    /// flings nothing. Its pace is set by the clock, at most one step a frame, so that it is the
    /// same drag whether the machine draws frames quickly or slowly.
    void drag(int dx);

    void click(const QString &name);

    void wheel(QPointF at, int angleDeltaY);

    /// Goes to `page` with the go-to-page dialog and the keyboard, and waits until it has closed.
    void goToPageWithDialog(Qt::Key digit);
};

} // namespace sorin::testing
