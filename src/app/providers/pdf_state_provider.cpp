// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/pdf_state_provider.h"

#include "providers/provider_scope.h"

#include <QQmlEngine>

namespace sorin {

// Gives QML one face per engine on the reader state. The lookup returns the scope's existing child
// or creates one, which subscribes to the holder and turns its publications into per-field signals
// plus a revision count.
PdfStateProvider *PdfStateProvider::of(QQmlEngine *engine)
{
    ProviderScope *scope = ProviderScope::of(engine);
    if (auto *face = scope->findChild<PdfStateProvider *>(QString(), Qt::FindDirectChildrenOnly))
        return face;
    return new PdfStateProvider(scope->container().get(pdfStateProvider), scope);
}

PdfStateProvider *PdfStateProvider::create(QQmlEngine *engine, QJSEngine *)
{
    PdfStateProvider *face = of(engine);
    // The scope owns the face as its parent, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(face, QJSEngine::CppOwnership);
    return face;
}

PdfStateProvider::PdfStateProvider(PdfNotifier &notifier, QObject *parent)
    : QObject(parent), m_notifier(notifier)
{
    // Wraps a signal as a callback that ignores the selected value; QML reads the field again
    // through its getter.
    auto emitter = [this](void (PdfStateProvider::*signal)()) {
        return [this, signal](const auto &) { Q_EMIT(this->*signal)(); };
    };
    m_subscriptions.push_back(watchSelected(notifier, &PdfState::currentPage,
                                            emitter(&PdfStateProvider::currentPageChanged)));
    m_subscriptions.push_back(watchSelected(notifier, &PdfState::totalPages,
                                            emitter(&PdfStateProvider::totalPagesChanged)));
    m_subscriptions.push_back(watchSelected(notifier, &PdfState::isZooming,
                                            emitter(&PdfStateProvider::isZoomingChanged)));
    m_subscriptions.push_back(watchSelected(notifier, &PdfState::scaledPageWidth,
                                            emitter(&PdfStateProvider::scaledPageWidthChanged)));
    m_subscriptions.push_back(watchSelected(notifier, &PdfState::horizontalPadding,
                                            emitter(&PdfStateProvider::horizontalPaddingChanged)));
    // Registered last, so for one publication the field signals go out first: setting the total
    // from 1 to 12 emits totalPagesChanged, then revisionChanged.
    m_subscriptions.push_back(notifier.listen([this](const PdfStateRef &) {
        // Counts publications that change no field too.
        ++m_revision;
        Q_EMIT revisionChanged();
    }));
}

} // namespace sorin
