// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QByteArray>
#include <QString>

namespace sorin {

/// The password of one locked book, as the user typed it: the one copy the reader keeps while the
/// book is open, so that every copy of the document opened later (a render child started to
/// replace one, the book opened again) is given the same. Shared, read only, by the book's
/// document and its render queues; its bytes are overwritten when the last of them lets go.
class SORIN_ENGINE_EXPORT PdfDocumentPassword
{
public:
    /// The password's bytes are `password` in UTF-8, as the rendering library takes it, cut to
    /// RenderChildMessage::kMaxPasswordBytes.
    explicit PdfDocumentPassword(const QString &password);
    ~PdfDocumentPassword();
    PdfDocumentPassword(const PdfDocumentPassword &) = delete;
    PdfDocumentPassword &operator=(const PdfDocumentPassword &) = delete;

    /// The password in UTF-8, followed by a 0 byte. A copy shares these bytes, which are
    /// overwritten when this object goes: a copy is used and let go before then.
    const QByteArray &bytes() const { return m_bytes; }

    /// Overwrites `bytes` with zeros, and so every copy that shares them, then empties it: for a
    /// password's transient copies (a message that carried it, once sent or read).
    static void wipe(QByteArray &bytes);

private:
    QByteArray m_bytes;
};

} // namespace sorin
