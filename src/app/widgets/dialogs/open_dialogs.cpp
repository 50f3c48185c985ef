// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/dialogs/open_dialogs.h"

#include <QQmlEngine>

namespace sorin {

OpenDialogs *OpenDialogs::of(QQmlEngine *engine)
{
    Q_ASSERT(engine);
    // The child search is the only record of the instance, so the engine must stay its direct
    // parent; a second call then finds the same object.
    if (auto *dialogs = engine->findChild<OpenDialogs *>(QString(), Qt::FindDirectChildrenOnly))
        return dialogs;
    return new OpenDialogs(engine);
}

OpenDialogs *OpenDialogs::create(QQmlEngine *engine, QJSEngine *)
{
    OpenDialogs *dialogs = of(engine);
    // The engine already deletes this object as its child, and C++ callers of of() share it, so
    // QML must not take ownership.
    QJSEngine::setObjectOwnership(dialogs, QJSEngine::CppOwnership);
    return dialogs;
}

OpenDialogs::OpenDialogs(QObject *parent) : QObject(parent) { }

void OpenDialogs::setOpen(QObject *dialog, bool open)
{
    // Repeated reports of one state end here, so a dialog is listed and connected at most once.
    if (!dialog || m_open.contains(dialog) == open)
        return;
    if (!open) {
        disconnect(dialog, &QObject::destroyed, this, nullptr);
        remove(dialog);
        return;
    }
    m_open.append(dialog);
    // The pointer is only compared and removed here, never dereferenced, because the dialog is
    // already being destroyed.
    connect(dialog, &QObject::destroyed, this, [this, dialog] { remove(dialog); });
    // Only the step from none to one changes anyOpen; a second dialog on top emits nothing.
    if (m_open.size() == 1)
        Q_EMIT anyOpenChanged();
}

void OpenDialogs::remove(QObject *dialog)
{
    if (m_open.removeOne(dialog) && m_open.isEmpty())
        Q_EMIT anyOpenChanged();
}

} // namespace sorin
