// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorin {

/// Keeps a screen from taking presses that were not meant for it. It watches the presses in its
/// window while another screen is shown; while its own screen is `active`, it swallows (with what
/// follows them up to the release) the presses that only complete a gesture begun on the screen
/// before: the second click of a double-click whose first click left that screen, and keys held
/// down since then, which repeat. A deliberate tap reaches the screen at once.
class SORIN_APP_EXPORT StrayClickGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)
    /// The guarded screen is the one shown. Becoming active marks the moment it was shown.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
public:
    /// A double-click can be slower than the platform's double-click time says (400 ms on X11
    /// without a settings daemon, 500 on Windows): second clicks 600 ms after the first were seen
    /// closing the reader and then opening the file dialog. A second press this soon after the
    /// first, at the same spot, is taken as part of the first one's double-click.
    static constexpr int kSlowDoubleClickMs = 700;

    /// One press: when (the input events' own clock, in milliseconds), where (global position),
    /// and whether by touch or with a mouse, which make double-clicks of their own.
    struct Press
    {
        quint64 time = 0;
        QPointF position;
        bool touch = false;
    };

    explicit StrayClickGuard(QObject *parent = nullptr);
    ~StrayClickGuard() override;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.data()); }
    void setWindow(QQuickWindow *window);
    bool active() const { return m_active; }
    void setActive(bool active);

    /// Whether `press` is the second click of a double-click whose first click, `beforeShown`
    /// (the last press on the screen before, if any), was meant for that screen: by the same
    /// kind of pointer, no later than `intervalMs` after it and no further than `distance` from it.
    static bool isStray(const Press &press, const std::optional<Press> &beforeShown,
                        quint64 intervalMs, qreal distance);
    /// The interval of `isStray`: the platform's double-click time, or a slow double-click's.
    static int doubleClickMs();

Q_SIGNALS:
    void windowChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Handles a press at `press`; true when it is to be swallowed.
    bool pressed(const Press &press, qreal distance);

    /// As a QWindow: the window's last events come from QWindow's destructor, when it is no
    /// longer a QQuickWindow.
    QPointer<QWindow> m_window;
    bool m_active = true;
    /// The last press on the screen before, while that is shown; once this one is shown, the
    /// same press as the first click of a double-click that may follow.
    std::optional<Press> m_lastPress;
    std::optional<Press> m_beforeShown;
    /// A swallowed press: what follows it up to its release is swallowed too.
    bool m_swallowing = false;
};

} // namespace sorin
