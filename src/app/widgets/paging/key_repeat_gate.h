// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

namespace sorin {

/// A held key repeats at the keyboard's rate, which a slow frame cannot keep up with: the repeats
/// would queue behind the frames and go on turning pages after the key is let go. A repeated press
/// therefore turns only once the turn before it has been drawn; the repeats that come meanwhile
/// are dropped, so that at most one turn waits and none outlives the key. A key's first press
/// always acts.
class SORIN_APP_EXPORT KeyRepeatGate
{
public:
    /// Whether a press, repeated (`autoRepeat`) or not, may turn a page now.
    bool admits(bool autoRepeat) const { return !autoRepeat || !m_turnWaiting; }
    /// A turn was made; it waits until a frame has been drawn.
    void turned() { m_turnWaiting = true; }
    /// A frame has been drawn, and with it the waiting turn.
    void frameDrawn() { m_turnWaiting = false; }
    bool turnWaiting() const { return m_turnWaiting; }

private:
    bool m_turnWaiting = false;
};

} // namespace sorin
