// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorin {

class PdfDocumentLoader;

/// The book a reader screen shows: its file, the name in its top bar, and the document the screen
/// opened from it. A screen made before any book was picked has an empty path until it gets one.
class SORIN_APP_EXPORT ReaderBook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A reader screen is given its book by the reader launcher.")
    Q_PROPERTY(QString path READ path NOTIFY changed FINAL)
    Q_PROPERTY(QString name READ name NOTIFY changed FINAL)
public:
    explicit ReaderBook(QObject *parent = nullptr);

    QString path() const { return m_path; }
    /// The file's name as the top bar shows it: on one line, a line break in it shown as a space.
    QString name() const { return m_name; }
    /// Sets the file and its name together, so the screen never shows one book's name over another.
    void setBook(const QString &path, const QString &name);

    /// The document the screen opens this book's file with.
    PdfDocumentLoader *document() const { return m_document; }
    /// Called by the screen with its document, once it is made.
    Q_INVOKABLE void attachDocument(sorin::PdfDocumentLoader *document);

Q_SIGNALS:
    void changed();
    void documentChanged();

private:
    QString m_path;
    QString m_name;
    QPointer<PdfDocumentLoader> m_document;
};

} // namespace sorin
