// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "providers/pdf_state.h"
#include "sorin_app_export.h"

#include <QObject>

class QQmlEngine;

namespace sorin {

/// The read-only mirror of the reader state: its value is the record that pdfStateProvider holds.
/// Each publication marks it stale and asks for a refresh on the next event-loop turn, which tells
/// its watchers; a read in between is never stale.
using PdfMirror = DerivedValue<PdfState>;
SORIN_APP_EXPORT extern const Provider<PdfMirror> pdfProvider;

/// The C++ face of pdfProvider for one engine: the reader state for the code that rebuilds once per
/// change, not once per field. All fields share one notify signal, emitted after each refresh, on
/// the event-loop turn after a publication: a jump publishes the page count and the current page
/// one after the other, and the navigation bar rebuilds its texts once for both. QML does not see
/// it; QML reads the reader state through PdfStateProvider alone.
class SORIN_APP_EXPORT PdfProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 currentPage READ currentPage NOTIFY recordChanged FINAL)
    Q_PROPERTY(qint64 totalPages READ totalPages NOTIFY recordChanged FINAL)
    Q_PROPERTY(bool isZooming READ isZooming NOTIFY recordChanged FINAL)
    Q_PROPERTY(double scaledPageWidth READ scaledPageWidth NOTIFY recordChanged FINAL)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding NOTIFY recordChanged FINAL)
public:
    /// The face of `engine`, created on first use as a child of the engine's ProviderScope.
    static PdfProvider *of(QQmlEngine *engine);

    PdfProvider(PdfMirror &mirror, QObject *parent);

    /// The current record (refreshed first if stale).
    PdfStateRef record() const { return m_mirror.value(); }

    qint64 currentPage() const { return record()->currentPage(); }
    qint64 totalPages() const { return record()->totalPages(); }
    bool isZooming() const { return record()->isZooming(); }
    double scaledPageWidth() const { return record()->scaledPageWidth(); }
    double horizontalPadding() const { return record()->horizontalPadding(); }

Q_SIGNALS:
    void recordChanged();

private:
    PdfMirror &m_mirror;
    Subscription m_subscription;
};

} // namespace sorin
