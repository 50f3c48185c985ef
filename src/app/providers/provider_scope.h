// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "providers/provider_container.h"
#include "sorin_app_export.h"

#include <QObject>

class QQmlEngine;

namespace sorin {

/// The application-wide scope of one interface (one QML engine): a child of the engine that owns
/// the one ProviderContainer of the whole run.
class SORIN_APP_EXPORT ProviderScope : public QObject
{
    Q_OBJECT
public:
    /// The scope of `engine`, created on first use.
    static ProviderScope *of(QQmlEngine *engine);
    /// Shorthand for of(engine)->container().
    static ProviderContainer &containerOf(QQmlEngine *engine) { return of(engine)->container(); }

    explicit ProviderScope(QObject *parent = nullptr);
    ~ProviderScope() override;

    ProviderContainer &container() { return m_container; }

private:
    ProviderContainer m_container;
};

} // namespace sorin
