// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>

#include <functional>

namespace sorin {

/// The runtime permission service of mobile platforms.
class SORIN_APP_EXPORT PermissionService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    enum class Status { Granted, Denied, Restricted, Limited, PermanentlyDenied };
    using Done = std::function<void(Status)>;

    /// Asks for access to the media library; calls `done` once with the answer, unless `context`
    /// is destroyed first.
    virtual void requestMediaLibrary(QObject *context, Done done) = 0;
};

} // namespace sorin
