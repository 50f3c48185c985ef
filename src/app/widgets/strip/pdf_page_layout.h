// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "widgets/strip/pdf_display_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// The layout of one page of a strip: fits the page size that the page view reports and, while
/// the page is in focus, reports the measured width and padding to the reader state after the
/// frame.
class SORIN_APP_EXPORT PdfPageLayout : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(sorin::PdfDisplayState *display READ display WRITE setDisplay NOTIFY displayChanged
                       FINAL)
    Q_PROPERTY(QSizeF pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged FINAL)
    /// The page's number, counted from 1: the focused page's layout sets the strip's unit.
    Q_PROPERTY(qint64 pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged FINAL)
    /// Where the page is drawn in its list item.
    Q_PROPERTY(QRectF pageRect READ pageRect NOTIFY layoutChanged FINAL)
    /// The size the page is drawn at: pageRect's.
    Q_PROPERTY(QSizeF displaySize READ displaySize NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio NOTIFY layoutChanged FINAL)
    /// The item that draws the page at pageRect: the zoom transform applies in its coordinates.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged FINAL)
public:
    using QObject::QObject;

    PdfDisplayState *display() const { return m_display; }
    void setDisplay(PdfDisplayState *display);
    QSizeF pageSize() const { return m_pageSize; }
    void setPageSize(QSizeF size);
    qint64 pageNumber() const { return m_pageNumber; }
    void setPageNumber(qint64 page);
    QRectF pageRect() const { return m_layout.pageRect; }
    QSizeF displaySize() const { return m_layout.pageRect.size(); }
    qreal pixelRatio() const { return m_layout.pixelRatio; }
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);

Q_SIGNALS:
    void displayChanged();
    void pageSizeChanged();
    void pageNumberChanged();
    void layoutChanged();
    void pageChanged();

protected:
    void classBegin() override { }
    /// Lays the page out once all its inputs are set, so that no value seen while the page is
    /// being created reaches the reader state.
    void componentComplete() override;

private:
    /// Lays the page out again; `measured` tells whether to report the fitted size (not when only
    /// the item's extent changed, which moves the page but does not measure it).
    void relayout(bool measure = true);

    bool m_complete = false;
    PdfDisplayState *m_display = nullptr;
    QSizeF m_pageSize;
    qint64 m_pageNumber = 0;
    QPointer<QQuickItem> m_page;
    /// Whether m_layout holds a fitted page (a page laid out while the strip had a size).
    bool m_laidOut = false;
    PdfDisplayState::PageLayout m_layout;
};

} // namespace sorin
