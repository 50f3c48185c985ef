// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "messages/render_child_message.h"
#include "sorin_app_export.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>
#include <optional>

namespace sorin {

class PdfChildLine;

/// What the reader takes from a render child's answer: the checks that stand between a child
/// taken over by a hostile book and the reader. Whatever a reply says, the reader neither reads
/// outside memory it mapped nor trusts a reply to another request.
class SORIN_APP_EXPORT PdfChildReply
{
public:
    /// The reply to request `id` in `packet`; nothing when there is no packet (the child ended),
    /// it is not a reply, or it answers another request: the child is then not to be trusted.
    static std::optional<RenderChildMessage::Reply> read(const std::optional<QByteArray> &packet,
                                                         quint64 id);

    /// The bitmap `reply` describes, mapped from the child's memory file `fd` without a copy,
    /// read only; null when the file is not what the reply says (too small, or not sealed
    /// against shrinking, which would fault the reader on reading it). Once its last copy goes,
    /// the mapping goes and `line` tells the child its memory is free.
    static QImage mapBitmap(const RenderChildMessage::Reply &reply, int fd,
                            const std::shared_ptr<PdfChildLine> &line);

    /// The size of a page that `reply` (to a page size request) gives: nothing for a failed
    /// reply or a size the reader would lay nothing out at.
    static std::optional<QSizeF> pageSize(const RenderChildMessage::Reply &reply);
};

} // namespace sorin
