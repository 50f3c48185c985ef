// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace sorin {

/// The modal dialogs shown in one interface (one QML engine). Every dialog made with DialogFrame
/// reports here while it is visible; the reader asks before the wheel or a key turns its pages, so
/// that nothing moves behind a dialog.
class SORIN_APP_EXPORT OpenDialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool anyOpen READ anyOpen NOTIFY anyOpenChanged FINAL)
public:
    /// The dialogs of `engine`, made on first use.
    static OpenDialogs *of(QQmlEngine *engine);
    static OpenDialogs *create(QQmlEngine *engine, QJSEngine *);

    // Not default-constructible on purpose: QML must get the engine's instance through create().
    explicit OpenDialogs(QObject *parent);

    bool anyOpen() const { return !m_open.isEmpty(); }

    /// `dialog` is shown (`open`) or hidden. A dialog destroyed while shown counts as hidden.
    Q_INVOKABLE void setOpen(QObject *dialog, bool open);

Q_SIGNALS:
    void anyOpenChanged();

private:
    void remove(QObject *dialog);

    QList<QObject *> m_open;
};

} // namespace sorin
