// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorin {

/// Where a reader screen's keyboard goes after one of its controls is used or its dialog closes.
/// A control keeps the keyboard only while its focus ring shows, that is while the keyboard brought
/// it there (Tab, Backtab): a control used from the keyboard keeps the keyboard and its ring, one
/// used with the mouse leaves the keys to the pages. Otherwise a control could keep the keys with no
/// ring to show it, and Space would press it (closing the book) instead of turning a page.
class SORIN_APP_EXPORT ReaderFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The item that holds the keyboard for the pages.
    Q_PROPERTY(QQuickItem *pages READ pages WRITE setPages NOTIFY pagesChanged FINAL)
public:
    explicit ReaderFocus(QObject *parent = nullptr);

    QQuickItem *pages() const { return m_pages; }
    void setPages(QQuickItem *pages);

    /// `control` was used (clicked, or pressed with Space or Enter). Unless it shows its focus
    /// ring, the pages take the keyboard.
    Q_INVOKABLE void controlUsed(QQuickItem *control);
    /// A dialog opens from `opener`, the control that was used to open it.
    Q_INVOKABLE void dialogOpening(QQuickItem *opener);
    /// The dialog has closed, however it closed: an opener that showed its ring when it opened the
    /// dialog takes the keyboard back with its ring; otherwise the pages take the keyboard.
    Q_INVOKABLE void dialogClosed();

    /// Whether `item` holds the keyboard and shows it with its focus ring: a control that has the
    /// focus from the keyboard (Tab, Backtab, a shortcut). Another item never shows one.
    static bool showsFocusRing(const QQuickItem *item);

Q_SIGNALS:
    void pagesChanged();

private:
    void focusPages();

    QPointer<QQuickItem> m_pages;
    /// The control that opened the open dialog from the keyboard, while it is open.
    QPointer<QQuickItem> m_returnTo;
};

} // namespace sorin
