// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/file_dialog.h"
#include "sorin_app_export.h"

#include <QStringList>

namespace sorin {

/// The Linux file dialog: the first desktop dialog program found on the search path among qarma,
/// kdialog and zenity, run as a child process with an argument list (never through a shell),
/// filtered to PDF files, choosing one file.
class SORIN_APP_EXPORT DialogProgramFileDialog final : public FileDialog
{
    Q_OBJECT
public:
    using FileDialog::FileDialog;

    /// What a dialog program may print on either stream before we stop keeping it: far more than any
    /// path or error message.
    static constexpr qint64 kMaxStreamBytes = 64 * 1024;
    /// The longest part of the program's error output that a failure message quotes: its first line,
    /// cut to this many characters.
    static constexpr qsizetype kMaxReasonChars = 200;

    /// The dialog programs tried, in order of preference.
    static const QStringList &programs();
    /// The arguments that make `program` (a name from programs()) choose one PDF file.
    static QStringList argumentsFor(const QString &program);
    /// Reads what a dialog program printed and how it exited. A failure quotes at most the first line
    /// of `errors`, cut to kMaxReasonChars characters.
    static FilePick interpret(int exitCode, const QByteArray &output, const QByteArray &errors);

    void pickPdf(QObject *context, Done done) override;
};

} // namespace sorin
