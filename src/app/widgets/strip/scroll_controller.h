// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

namespace sorin {

/// The page list's scroll position, shared between a reader screen (which makes it jump) and its
/// strip's list (which scrolls and snaps it). Offset 0 shows the first page; the offset grows
/// towards later pages.
class SORIN_APP_EXPORT ScrollController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged FINAL)
public:
    using QObject::QObject;

    double offset() const { return m_offset; }

    /// Sets the offset at once, without animation; the list reports the start, an update and the
    /// end of a scroll, so that it snaps to a page as after any scroll.
    Q_INVOKABLE void jumpTo(double offset) { Q_EMIT jumpRequested(offset); }

    /// Called by the attached list whenever its offset moves.
    Q_INVOKABLE void setOffset(double offset)
    {
        if (offset == m_offset)
            return;
        m_offset = offset;
        Q_EMIT offsetChanged();
    }

    /// The list's offset range is 0 .. maxOffset: an offset outside it comes back to its edge.
    Q_INVOKABLE static double clampOffset(double offset, double maxOffset)
    {
        return std::clamp(offset, 0.0, std::max(0.0, maxOffset));
    }
    /// The list shows item 0 at its right-hand end by laying its items out left to right in
    /// reverse: the view position (from the content's left edge) that shows `offset` ...
    Q_INVOKABLE static double viewXFromOffset(double offset, double maxOffset)
    {
        return maxOffset - offset;
    }
    /// ... and the offset that a view position shows.
    Q_INVOKABLE static double offsetFromViewX(double viewX, double maxOffset)
    {
        return maxOffset - viewX;
    }
    /// The view position that shows `offset`, brought into the list's range first.
    Q_INVOKABLE static double viewXWithin(double offset, double maxOffset)
    {
        return viewXFromOffset(clampOffset(offset, maxOffset), maxOffset);
    }

Q_SIGNALS:
    void offsetChanged();
    void jumpRequested(double offset);

private:
    double m_offset = 0;
};

} // namespace sorin
