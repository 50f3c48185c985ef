// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/debug_log.h"
#include "platform/permission_service.h"
#include "sorin_app_export.h"

namespace sorin {

/// The mobile media-library permission. Qt 6.4 has no permission API of its own, and the system
/// document pickers grant access to the one file the user picks, so the request is granted; the
/// home screen still asks first, so a platform layer that can refuse plugs in here.
class SORIN_APP_EXPORT DocumentPickerPermissionService final : public PermissionService
{
    Q_OBJECT
public:
    using PermissionService::PermissionService;
    void requestMediaLibrary(QObject *context, Done done) override;
};

/// The debug log on standard error, under the logging category "sorin.debug".
class SORIN_APP_EXPORT StandardDebugLog final : public DebugLog
{
    Q_OBJECT
public:
    using DebugLog::DebugLog;
    void write(const QString &line) override;
};

} // namespace sorin
