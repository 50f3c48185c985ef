// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/file_dialog.h"
#include "platform/running_platform.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorin {

class AppLocalizations;

class PlatformServices;

/// The home screen's state: its layout numbers and the file choice (`pickFiles`). The screen is one
/// full-window button; a tap asks for the media-library permission on mobile platforms, opens the
/// file dialog for PDF files and asks for the reader to be opened on the chosen file. One attempt
/// runs at a time, and none while a book is opening or open: a second dialog would stack on the
/// first, and its book on the first book.
class SORIN_APP_EXPORT MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY layoutChanged FINAL)
    Q_PROPERTY(
            qreal topSafeInset READ topSafeInset WRITE setTopSafeInset NOTIFY layoutChanged FINAL)
    Q_PROPERTY(bool portrait READ portrait NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal horizontalInset READ horizontalInset NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal verticalInset READ verticalInset NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal iconSize READ iconSize NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int messageDuration READ messageDuration CONSTANT FINAL)
    /// An attempt is running: the permission request or the file dialog has not answered yet.
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged FINAL)
    /// A book is opening or open in the reader (the reader launcher's `busy`).
    Q_PROPERTY(bool readerBusy READ readerBusy WRITE setReaderBusy NOTIFY readerBusyChanged FINAL)
public:
    /// Portrait: the content is inset this much on the left and on the right ...
    static constexpr qreal kPortraitSideInset = 8;
    /// ... and this much at the top and at the bottom (also landscape on macOS).
    static constexpr qreal kTallInset = 128;
    /// Landscape elsewhere: the top safe-area inset plus this gap, at the top and at the bottom.
    static constexpr qreal kSafeAreaGap = 8;
    static constexpr qreal kPortraitIconSize = 96;
    static constexpr qreal kLandscapeIconSize = 80;
    /// How long a message bar stays: the standard duration of a Material snackbar.
    static constexpr int kMessageDurationMs = 4000;

    explicit MyHomePageState(QObject *parent = nullptr);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    qreal topSafeInset() const { return m_topSafeInset; }
    void setTopSafeInset(qreal inset);

    /// A window at least as high as it is wide is portrait, a square one included.
    bool portrait() const { return m_height >= m_width; }
    qreal horizontalInset() const;
    qreal verticalInset() const;
    qreal iconSize() const;
    int messageDuration() const { return kMessageDurationMs; }

    bool picking() const { return m_picking; }
    bool readerBusy() const { return m_readerBusy; }
    void setReaderBusy(bool busy);

    /// Runs one attempt to choose a PDF file; does nothing while an attempt is running or a book
    /// is opening or open.
    Q_INVOKABLE void pickFiles();

Q_SIGNALS:
    void layoutChanged();
    void pickingChanged();
    void readerBusyChanged();
    /// A file was chosen: open the reader on it, the spread layout when `spread`.
    void openReader(const QString &path, const QString &name, bool spread);
    /// Show `text` in the message bar, replacing any message already showing.
    void showMessage(const QString &text);

private:
    PlatformServices *services() const;
    RunningPlatform::Kind platform() const;
    void openDialog(RunningPlatform::Kind platform);
    void handlePick(const FilePick &pick, RunningPlatform::Kind platform);
    void logException(const QString &text);
    void setPicking(bool picking);
    /// The strings of the interface's language (English outside a QML engine).
    const AppLocalizations &strings() const;

    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_topSafeInset = 0;
    bool m_picking = false;
    bool m_readerBusy = false;
};

} // namespace sorin
