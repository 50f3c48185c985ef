// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/provider_scope.h"

#include <QQmlEngine>

namespace sorin {

ProviderScope::ProviderScope(QObject *parent) : QObject(parent) { }

// Children (the QML faces of the providers) listen to objects in the container: they go first.
ProviderScope::~ProviderScope()
{
    qDeleteAll(children());
}

ProviderScope *ProviderScope::of(QQmlEngine *engine)
{
    Q_ASSERT(engine);
    if (auto *scope = engine->findChild<ProviderScope *>(QString(), Qt::FindDirectChildrenOnly))
        return scope;
    return new ProviderScope(engine);
}

} // namespace sorin
