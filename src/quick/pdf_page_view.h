// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf_document_loader.h"
#include "sorin_app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSizeF>

namespace sorin {

class PdfRenderQueue;

/// The size of one page of a document, in points, for laying the page out: a provisional size at
/// once, the real one when it has been read (off the GUI thread).
class SORIN_APP_EXPORT PdfPageView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(sorin::PdfDocumentLoader *document READ document WRITE setDocument NOTIFY
                       documentChanged FINAL)
    /// 1-based.
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged FINAL)
    /// The page's size once known (`sizeKnown`); until then the size read earlier for this page of
    /// this document, else the last size read in this document, else 595 x 842. A page whose size
    /// cannot be read keeps that provisional size.
    Q_PROPERTY(QSizeF pageSize READ pageSize NOTIFY pageSizeChanged FINAL)
    Q_PROPERTY(bool sizeKnown READ sizeKnown NOTIFY pageSizeChanged FINAL)
public:
    explicit PdfPageView(QObject *parent = nullptr);

    PdfDocumentLoader *document() const { return m_document.loader(); }
    void setDocument(PdfDocumentLoader *document);
    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int pageNumber);
    QSizeF pageSize() const { return m_pageSize; }
    bool sizeKnown() const { return m_sizeKnown; }

Q_SIGNALS:
    void documentChanged();
    void pageNumberChanged();
    void pageSizeChanged();

private:
    void refresh();
    void onPageSizeLoaded(int pageNumber);
    void show(QSizeF size, bool known);

    PdfDocumentLink m_document;
    QPointer<PdfRenderQueue> m_queue;
    QMetaObject::Connection m_queueConnection;
    int m_pageNumber = 0;
    QSizeF m_pageSize;
    bool m_sizeKnown = false;
};

} // namespace sorin
