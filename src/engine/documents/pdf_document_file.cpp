// SPDX-License-Identifier: AGPL-3.0-or-later
#include "documents/pdf_document_file.h"

#include "documents/file_name_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace sorin {

PdfDocumentFile PdfDocumentFile::open(const QString &path, QString *errorString)
{
    const QByteArray fileName = FileNameBytes::encode(path);
    // An empty path skips the system call, which leaves errno without a meaning for it; the error
    // below is then set to ENOENT by hand.
    const int fd = path.isEmpty() ? -1
                                  : ::open(fileName.constData(),
                                           O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    QString unusable;
    if (fd < 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        unusable = error == ENOENT || error == ENOTDIR ? u"The file does not exist: %1"_s.arg(path)
                                                       : u"The file cannot be read: %1"_s.arg(path);
    } else {
        struct stat info = {};
        // Asks about the descriptor and not the path, so the answer is for the very file opened,
        // even if another has taken its name since.
        if (::fstat(fd, &info) != 0)
            unusable = u"The file cannot be read: %1"_s.arg(path);
        else if (!S_ISREG(info.st_mode))
            unusable = u"Not a file: %1"_s.arg(path);
        else if (info.st_size == 0)
            unusable = u"The file is empty: %1"_s.arg(path);
    }
    if (unusable.isEmpty())
        return PdfDocumentFile(fd);
    // No PdfDocumentFile owns the descriptor yet, so a refused file is closed by hand.
    if (fd >= 0)
        ::close(fd);
    if (errorString)
        *errorString = unusable;
    return {};
}

PdfDocumentFile::~PdfDocumentFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PdfDocumentFile &PdfDocumentFile::operator=(PdfDocumentFile &&other) noexcept
{
    // Without this test, assigning an object to itself would close its descriptor and then keep
    // the closed number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int PdfDocumentFile::release()
{
    // Leaves -1 behind, so the destructor of an object that was moved from closes nothing.
    return std::exchange(m_fd, -1);
}

} // namespace sorin
