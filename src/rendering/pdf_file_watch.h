// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace sorin {

/// Follows the file at the path of an open book: tells when another file now stands at the path
/// (written in place, cut short, emptied, or another file renamed over it), and when that file has
/// stood still long enough to be opened (a book still being downloaded or copied changes many
/// times in a row).
///
/// The system's file notices (QFileSystemWatcher on the file and on its folder, since a watch on
/// a file that is renamed over is lost) make it look at once; a slow poll and look() catch a
/// notice that never came. A look compares the file's stamp (its device, file number, length and
/// last change) with the stamp of the file that was opened. A book that is deleted and not
/// replaced is no change: the open file is still there to be read.
class SORIN_APP_EXPORT PdfFileWatch : public QObject
{
    Q_OBJECT
public:
    /// What identifies the contents of a file, as far as its metadata tells.
    struct Stamp
    {
        quint64 device = 0;
        quint64 fileNumber = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    /// The stamp of the file at `path`; nothing when there is none (or it cannot be looked at).
    static std::optional<Stamp> stampOf(const QString &path);
    /// Whether `now`, found at the path, is another file than the one `opened` stamps: a file
    /// where there was one with another stamp, or a file where there was none. A file gone from
    /// the path is not a change.
    static bool isChange(const std::optional<Stamp> &opened, const std::optional<Stamp> &now);

    /// How long a changed file must stand still before it is opened again.
    static constexpr int kSettleMs = 500;
    /// How often the file is looked at when no notice comes.
    static constexpr int kPollMs = 2000;

    /// Watches `path` from the file that stands there now.
    explicit PdfFileWatch(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    /// Whether a change has been seen since the watch started or restarted.
    bool isChanged() const { return m_changed; }
    /// The file at the path now is the one being opened: the watch starts again from it.
    void restart();
    /// Looks at the file now (the reader turned a page: a notice may have been missed).
    void look();

Q_SIGNALS:
    /// The first change since the watch started or restarted.
    void changed();
    /// The changed file has stood still for kSettleMs: it can be opened again.
    void settled();

private:
    void watch();
    void onSettleTimeout();

    const QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
    std::optional<Stamp> m_opened; ///< the file the watch started from
    std::optional<Stamp> m_last; ///< what the latest look saw, once changed
    bool m_changed = false;
};

} // namespace sorin
