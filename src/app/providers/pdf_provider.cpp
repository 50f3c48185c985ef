// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/pdf_provider.h"

#include "providers/provider_scope.h"

#include <QQmlEngine>

namespace sorin {

// Mirrors the reader-state holder as a derived value, and wraps that mirror in one QObject per
// engine scope, which turns the mirror's notifications into recordChanged.
const Provider<PdfMirror> pdfProvider{[](ProviderContainer &container) {
    PdfNotifier &holder = container.get(pdfStateProvider);
    auto mirror = std::make_unique<PdfMirror>([&holder] { return holder.value(); });
    mirror->dependOn(holder);
    return mirror;
}};

PdfProvider *PdfProvider::of(QQmlEngine *engine)
{
    ProviderScope *scope = ProviderScope::of(engine);
    // The new face below becomes a direct child of the scope, so the next call finds it here.
    if (auto *face = scope->findChild<PdfProvider *>(QString(), Qt::FindDirectChildrenOnly))
        return face;
    return new PdfProvider(scope->container().get(pdfProvider), scope);
}

PdfProvider::PdfProvider(PdfMirror &mirror, QObject *parent)
    : QObject(parent), m_mirror(mirror),
      m_subscription(mirror.listen([this](const PdfStateRef &) { Q_EMIT recordChanged(); }))
{ }

} // namespace sorin
