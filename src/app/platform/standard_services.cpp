// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/standard_services.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

namespace sorin {

// Grants the media-library request through the event loop and sends debug lines to a logging
// category.
Q_LOGGING_CATEGORY(lcDebugLog, "sorin.debug")

void DocumentPickerPermissionService::requestMediaLibrary(QObject *context, Done done)
{
    // Answer asynchronously, as a real permission prompt would.
    QMetaObject::invokeMethod(
            this,
            [guard = QPointer<QObject>(context), done] {
                // The context can be destroyed before the queued call runs; the guard is then null
                // and the answer is dropped.
                if (guard)
                    done(Status::Granted);
            },
            Qt::QueuedConnection);
}

void StandardDebugLog::write(const QString &line)
{
    qCDebug(lcDebugLog).noquote() << line;
}

} // namespace sorin
