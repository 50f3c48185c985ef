// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// Watches the mouse wheel over its whole area, whether or not a page lies under the pointer, and
/// reports each event without consuming it: the views underneath still receive the same event.
/// Only a mouse wheel's events are reported (isMouseWheel), not a touchpad's scrolling.
class SORIN_APP_EXPORT WheelObserver : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Whether wheel events are reported. (Not `enabled`, which would also disable what it holds.)
    Q_PROPERTY(bool active MEMBER m_active NOTIFY activeChanged FINAL)
public:
    explicit WheelObserver(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void activeChanged();
    /// A wheel event at (x, y) in this item's coordinates, scrolling `dy` logical pixels.
    void wheelMoved(qreal x, qreal y, qreal dy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    QPointer<QQuickWindow> m_window;
    bool m_active = true;
};

} // namespace sorin
