// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "providers/pdf_state.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQmlEngine;
class QJSEngine;

namespace sorin {

/// QML face of pdfStateProvider for one engine, and the one way QML sees the reader state. Each
/// field has its own notify signal, emitted synchronously within a publication only when that
/// field's value changed (by plain ==), so a binding on one field watches that field; `revision`
/// changes with every publication, so a binding that reads it watches the whole record. The actions
/// forward to the PdfNotifier.
///
/// Synchronous, because what binds to it lays out the frame being made: the strip's page in view,
/// its measured page width and padding, and whether it scrolls while zoomed take the new values
/// before the next frame is drawn, so that no frame shows them out of step with each other. (The
/// C++ code that rebuilds once per change reads PdfProvider, which tells it a turn later.)
class SORIN_APP_EXPORT PdfStateProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 currentPage READ currentPage NOTIFY currentPageChanged FINAL)
    Q_PROPERTY(qint64 totalPages READ totalPages NOTIFY totalPagesChanged FINAL)
    Q_PROPERTY(bool isZooming READ isZooming NOTIFY isZoomingChanged FINAL)
    Q_PROPERTY(double scaledPageWidth READ scaledPageWidth NOTIFY scaledPageWidthChanged FINAL)
    Q_PROPERTY(
            double horizontalPadding READ horizontalPadding NOTIFY horizontalPaddingChanged FINAL)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged FINAL)
public:
    /// The face of `engine`, created on first use as a child of the engine's ProviderScope.
    static PdfStateProvider *of(QQmlEngine *engine);
    static PdfStateProvider *create(QQmlEngine *engine, QJSEngine *);

    PdfStateProvider(PdfNotifier &notifier, QObject *parent);

    PdfNotifier &notifier() const { return m_notifier; }
    PdfStateRef record() const { return m_notifier.value(); }

    qint64 currentPage() const { return record()->currentPage(); }
    qint64 totalPages() const { return record()->totalPages(); }
    bool isZooming() const { return record()->isZooming(); }
    double scaledPageWidth() const { return record()->scaledPageWidth(); }
    double horizontalPadding() const { return record()->horizontalPadding(); }
    /// Number of publications seen since this face was created.
    qint64 revision() const { return m_revision; }

    Q_INVOKABLE void setCurrentPage(qint64 page) { m_notifier.setCurrentPage(page); }
    Q_INVOKABLE void setTotalPage(qint64 count) { m_notifier.setTotalPage(count); }
    Q_INVOKABLE void setIsZooming(bool zooming) { m_notifier.setIsZooming(zooming); }
    Q_INVOKABLE void setScaledPageWidth(double width) { m_notifier.setScaledPageWidth(width); }
    Q_INVOKABLE void setHorizontalPadding(double padding)
    {
        m_notifier.setHorizontalPadding(padding);
    }

Q_SIGNALS:
    void currentPageChanged();
    void totalPagesChanged();
    void isZoomingChanged();
    void scaledPageWidthChanged();
    void horizontalPaddingChanged();
    void revisionChanged();

private:
    PdfNotifier &m_notifier;
    qint64 m_revision = 0;
    std::vector<Subscription> m_subscriptions;
};

} // namespace sorin
