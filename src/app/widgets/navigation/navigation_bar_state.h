// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "widgets/navigation/navigation_colors.h"
#include "widgets/navigation/page_entry.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// The navigation bar's state: everything one build of the bar shows, for the window width W it is
/// given and the reader state watched as a whole record. The bar is rebuilt after every publication
/// of the reader state and when W, the language or the platform's appearance changes; each build
/// makes a new, empty PageEntry. The entry that the go-to-page dialog was opened with is kept while
/// the dialog stays open; entries that neither the current build nor an open dialog holds are
/// deleted.
class SORIN_APP_EXPORT NavigationBarState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// W: the width of the window (not of the bar), in logical pixels.
    Q_PROPERTY(
            qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged FINAL)
    Q_PROPERTY(qint64 currentPage READ currentPage NOTIFY rebuilt FINAL)
    Q_PROPERTY(qint64 totalPages READ totalPages NOTIFY rebuilt FINAL)
    /// The middle button's text, e.g. "Page 3 - 4 / 10".
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY rebuilt FINAL)
    /// The pages in view as the indicator names them, with the word "Page" also in narrow windows:
    /// the name that screen readers say for the pages and the indicator.
    Q_PROPERTY(QString pagesName READ pagesName NOTIFY rebuilt FINAL)
    /// The side buttons' visible labels: the localized texts in wide windows, empty otherwise.
    Q_PROPERTY(QString lastPageLabel READ lastPageLabel NOTIFY rebuilt FINAL)
    Q_PROPERTY(QString firstPageLabel READ firstPageLabel NOTIFY rebuilt FINAL)
    /// This build's text-entry state; replaced by every build.
    Q_PROPERTY(sorin::PageEntry *pageEntry READ pageEntry NOTIFY rebuilt FINAL)
    /// The entry of the open go-to-page dialog, or null while it is closed.
    Q_PROPERTY(sorin::PageEntry *openEntry READ openEntry NOTIFY openEntryChanged FINAL)
    Q_PROPERTY(QColor indicatorColor READ indicatorColor CONSTANT FINAL)
    Q_PROPERTY(QColor cancelColor READ cancelColor NOTIFY rebuilt FINAL)
    Q_PROPERTY(QColor invalidPageTextColor READ invalidPageTextColor CONSTANT FINAL)
public:
    explicit NavigationBarState(QObject *parent = nullptr);

    void classBegin() override { }
    /// Starts watching the reader state, the language and the appearance of the QML engine that
    /// made this object, and makes the first build.
    void componentComplete() override;

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    qint64 currentPage() const { return m_currentPage; }
    qint64 totalPages() const { return m_totalPages; }
    QString indicatorText() const { return m_indicatorText; }
    QString pagesName() const { return m_pagesName; }
    QString lastPageLabel() const { return m_lastPageLabel; }
    QString firstPageLabel() const { return m_firstPageLabel; }
    PageEntry *pageEntry() const { return m_entry; }
    PageEntry *openEntry() const { return m_openEntry; }
    QColor indicatorColor() const { return QColor::fromRgba(NavigationColors::indicator); }
    QColor cancelColor() const { return m_cancelColor; }
    QColor invalidPageTextColor() const
    {
        return QColor::fromRgba(NavigationColors::invalidPageText);
    }

    /// The go-to-page dialog opens: it takes this build's entry and keeps it until dialogClosed().
    Q_INVOKABLE sorin::PageEntry *openDialog();
    /// The go-to-page dialog has closed and lets go of its entry.
    Q_INVOKABLE void dialogClosed();

Q_SIGNALS:
    void windowWidthChanged();
    /// A new build: new texts, a new empty pageEntry.
    void rebuilt();
    void openEntryChanged();

private:
    void rebuild();
    void dropUnlessHeld(PageEntry *entry);

    bool m_complete = false;
    qreal m_windowWidth = 0;
    qint64 m_currentPage = 1;
    qint64 m_totalPages = 1;
    QString m_indicatorText;
    QString m_pagesName;
    QString m_lastPageLabel;
    QString m_firstPageLabel;
    QColor m_cancelColor;
    QPointer<PageEntry> m_entry;
    QPointer<PageEntry> m_openEntry;
};

} // namespace sorin
