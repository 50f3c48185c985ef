// SPDX-License-Identifier: AGPL-3.0-or-later
#include "pdf_file_watch.h"

#include "documents/file_name_bytes.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace sorin {

std::optional<PdfFileWatch::Stamp> PdfFileWatch::stampOf(const QString &path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(FileNameBytes::encode(path).constData(), &info) != 0)
        return std::nullopt;
#if defined(Q_OS_MACOS)
    const timespec modified = info.st_mtimespec;
#else
    const timespec modified = info.st_mtim;
#endif
    return Stamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                 qint64(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec};
}

bool PdfFileWatch::isChange(const std::optional<Stamp> &opened, const std::optional<Stamp> &now)
{
    return now && now != opened;
}

PdfFileWatch::PdfFileWatch(const QString &path, QObject *parent) : QObject(parent), m_path(path)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PdfFileWatch::onSettleTimeout);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &PdfFileWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PdfFileWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PdfFileWatch::look);
    restart();
}

void PdfFileWatch::restart()
{
    m_opened = stampOf(m_path);
    m_last.reset();
    m_changed = false;
    m_settle.stop();
    watch();
    m_poll.start();
}

void PdfFileWatch::watch()
{
    // A file renamed over the watched one takes the watch with the old file: the watch is put on
    // whatever file stands at the path again. The folder's watch sees the rename itself.
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
}

void PdfFileWatch::look()
{
    watch();
    const std::optional<Stamp> now = stampOf(m_path);
    if (!m_changed) {
        if (!isChange(m_opened, now))
            return;
        m_changed = true;
        m_last = now;
        m_settle.start();
        Q_EMIT changed();
        return;
    }
    // Every further change (more of a download written) waits for the file to stand still anew.
    if (now != m_last) {
        m_last = now;
        m_settle.start();
    }
}

void PdfFileWatch::onSettleTimeout()
{
    // A change that came without a notice still counts: the file is looked at once more.
    const std::optional<Stamp> now = stampOf(m_path);
    if (now != m_last) {
        m_last = now;
        m_settle.start();
        return;
    }
    Q_EMIT settled();
}

} // namespace sorin
