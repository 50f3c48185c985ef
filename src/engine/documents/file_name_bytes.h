// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QByteArray>
#include <QString>

namespace sorin {

/// File names as the system gives them (bytes) and as the program passes them around (text),
/// without loss either way.
///
/// A Linux file name is any string of bytes; it is usually UTF-8, but a book copied from an old
/// disc or archive may have a Latin-1 or Shift JIS name. Decoding such a name as UTF-8 would turn
/// every stray byte into U+FFFD and the name would no longer name the file. Here each byte that
/// is not part of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF (which valid UTF-8 cannot
/// hold) and turns back into that byte when encoded, so encode(decode(bytes)) == bytes always.
class SORIN_ENGINE_EXPORT FileNameBytes
{
public:
    /// The text of the file name `bytes` (valid UTF-8 decoded, other bytes kept as above).
    static QString decode(const QByteArray &bytes);
    /// The bytes of the file name `name`; the inverse of decode(). A lone surrogate that decode()
    /// never makes becomes U+FFFD's bytes.
    static QByteArray encode(const QString &name);
};

} // namespace sorin
