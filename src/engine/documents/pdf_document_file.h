// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QString>

namespace sorin {

/// The file of a document, opened by the reader once for every copy of the document: the copies
/// (in this process or in a render child) read it through the descriptor, and nothing opens it by
/// its name again.
class SORIN_ENGINE_EXPORT PdfDocumentFile
{
public:
    /// Opens `path` for reading, close-on-exec (no program the reader starts, such as the file
    /// dialog, inherits it), by the bytes of its name (which need not be UTF-8), and non-blocking
    /// (a named pipe cannot hold the thread). A file that is missing, unreadable, not a regular
    /// file or empty gives an invalid file and sets `errorString`.
    static PdfDocumentFile open(const QString &path, QString *errorString);

    PdfDocumentFile() = default;
    ~PdfDocumentFile();
    PdfDocumentFile(PdfDocumentFile &&other) noexcept : m_fd(other.release()) { }
    PdfDocumentFile &operator=(PdfDocumentFile &&other) noexcept;

    bool isValid() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    /// Gives the descriptor up to the caller, who closes it.
    int release();

private:
    explicit PdfDocumentFile(int fd) : m_fd(fd) { }
    int m_fd = -1;
};

} // namespace sorin
