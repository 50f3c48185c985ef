// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/reader_book.h"

#include "pdf/pdf_document_loader.h"

namespace sorin {

ReaderBook::ReaderBook(QObject *parent) : QObject(parent) {}

void ReaderBook::setBook(const QString &path, const QString &name)
{
    if (path == m_path && name == m_name)
        return;
    m_path = path;
    m_name = name;
    Q_EMIT changed();
}

void ReaderBook::attachDocument(PdfDocumentLoader *document)
{
    if (document == m_document)
        return;
    m_document = document;
    Q_EMIT documentChanged();
}

} // namespace sorin
