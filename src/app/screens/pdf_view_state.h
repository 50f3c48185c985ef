// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "widgets/paging/key_repeat_gate.h"
#include "widgets/paging/page_turn.h"
#include "widgets/strip/scroll_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorin {

class PdfStateProvider;

/// The state of a reader screen (touch or desktop): the movement actions of its navigation bar,
/// the wheel paging of the desktop layout, the keys and the close action. All jumps go through the
/// page list's scroll controller. While a dialog is open (OpenDialogs), the wheel and the keys turn
/// no page.
class SORIN_APP_EXPORT PdfViewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorin::ScrollController *scrollController READ scrollController CONSTANT FINAL)
    /// The strip's snapping unit: the width of one page step of the list.
    Q_PROPERTY(qreal itemExtent READ itemExtent WRITE setItemExtent NOTIFY itemExtentChanged FINAL)
    Q_PROPERTY(qreal windowWidth MEMBER m_windowWidth NOTIFY windowSizeChanged FINAL)
    Q_PROPERTY(qreal windowHeight MEMBER m_windowHeight NOTIFY windowSizeChanged FINAL)
    /// The spread layout: a turn moves two pages.
    Q_PROPERTY(bool spread MEMBER m_spread NOTIFY spreadChanged FINAL)
    /// A turn made by a key has not been drawn yet: the screen reports the next frame.
    Q_PROPERTY(bool keyTurnWaiting READ keyTurnWaiting NOTIFY keyTurnWaitingChanged FINAL)
public:
    explicit PdfViewState(QObject *parent = nullptr);

    ScrollController *scrollController() const { return m_scroll; }
    qreal itemExtent() const { return m_itemExtent; }
    void setItemExtent(qreal extent);

    /// To the first page: offset 0.
    Q_INVOKABLE void firstPage();
    /// To the last page (the last spread on the desktop layout).
    Q_INVOKABLE void lastPage();
    /// To page `page` (a decimal page number, as the go-to-page dialog accepted it).
    Q_INVOKABLE void goToPage(const QString &page);
    /// A mouse wheel event at (x, y) in the body (y from just below the top bar) with vertical
    /// scroll distance `dy`: turns the spread when the pointer is outside the pages.
    Q_INVOKABLE void wheel(qreal x, qreal y, qreal dy);
    /// A key pressed in the reader: turns the page (two in the spread layout) or goes to the first
    /// or last page through the same jumps as the navigation bar. A press repeated by a held key
    /// is dropped while the turn before it waits to be drawn (KeyRepeatGate). Whether the key was
    /// used (a dropped repeat counts as used).
    Q_INVOKABLE bool pressKey(int key, int modifiers, bool autoRepeat = false);
    /// The window has drawn a frame.
    Q_INVOKABLE void frameDrawn();
    bool keyTurnWaiting() const { return m_keyRepeats.turnWaiting(); }
    /// Resets the reading position; the screen then leaves.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void itemExtentChanged();
    void windowSizeChanged();
    void spreadChanged();
    void keyTurnWaitingChanged();

private:
    PdfStateProvider *state() const;
    /// Whether a dialog is open over the reader, so that wheel and keys leave the pages alone.
    bool dialogOpen() const;
    /// Turns one page (one spread) through the list; nothing at either end. Whether it moved.
    bool turnPage(PageTurn turn);

    ScrollController *m_scroll;
    qreal m_itemExtent = 0;
    qreal m_windowWidth = 0;
    qreal m_windowHeight = 0;
    bool m_spread = false;
    KeyRepeatGate m_keyRepeats;
};

} // namespace sorin
