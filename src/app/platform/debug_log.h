// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QString>

namespace sorin {

/// The debug log: one line of text at a time (the error text of a document that cannot be opened).
class SORIN_APP_EXPORT DebugLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void write(const QString &line) = 0;
};

} // namespace sorin
