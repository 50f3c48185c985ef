// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/reader_book.h"

#include "pdf_document_loader.h"

namespace sorin {

namespace {
/// The top bar has room for one line of name: a line break in a file's name shows as a space.
QString onOneLine(QString name)
{
    for (QChar &c : name) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return name;
}
} // namespace

ReaderBook::ReaderBook(QObject *parent) : QObject(parent) { }

void ReaderBook::setBook(const QString &path, const QString &name)
{
    const QString shown = onOneLine(name);
    if (path == m_path && shown == m_name)
        return;
    m_path = path;
    m_name = shown;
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
