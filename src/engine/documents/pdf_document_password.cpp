// SPDX-License-Identifier: AGPL-3.0-or-later
#include "documents/pdf_document_password.h"

#include "messages/render_child_message.h"

#include <cstring>

namespace sorin {

PdfDocumentPassword::PdfDocumentPassword(const QString &password) : m_bytes(password.toUtf8())
{
    // The rendering library reads no more than the first 127 bytes of a password: a longer one
    // unlocks the same with the bytes that fit in the message to a render child. Cut in place,
    // without a move to a smaller buffer.
    if (m_bytes.size() > RenderChildMessage::kMaxPasswordBytes)
        m_bytes.truncate(RenderChildMessage::kMaxPasswordBytes);
}

PdfDocumentPassword::~PdfDocumentPassword()
{
    wipe(m_bytes);
}

void PdfDocumentPassword::wipe(QByteArray &bytes)
{
    // Written through the shared buffer, not a detached copy: every sharer's bytes are cleared.
    // explicit_bzero is not optimised away as a memset before a free may be.
    // Bytes that are not the array's own (QByteArray::fromRawData) are left alone.
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        ::explicit_bzero(const_cast<char *>(bytes.constData()), size_t(bytes.size()));
    bytes = QByteArray();
}

} // namespace sorin
