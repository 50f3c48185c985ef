// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/dialog_program_file_dialog.h"

#include "documents/file_name_bytes.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {
/// The exit status of all three programs when the user cancels.
constexpr int kCancelledExitCode = 1;

/// The first line of a program's error output, without surrounding blanks, cut to `limit`
/// characters (an ellipsis marks the cut).
QString firstLine(const QByteArray &errors, qsizetype limit)
{
    const QByteArray trimmed = errors.trimmed();
    const qsizetype end = trimmed.indexOf('\n');
    QString line = QString::fromLocal8Bit(end < 0 ? trimmed : trimmed.first(end)).trimmed();
    if (line.size() > limit) {
        // Not between the two halves of a character outside the Basic Multilingual Plane.
        line.truncate(line.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
        line.append(u'…');
    }
    return line;
}

/// Appends `chunk` to `kept` as far as `kept` stays within `limit` bytes; the rest is dropped.
void keepUpTo(QByteArray &kept, const QByteArray &chunk, qint64 limit)
{
    kept.append(chunk.left(std::max<qint64>(0, limit - kept.size())));
}
} // namespace

const QStringList &DialogProgramFileDialog::programs()
{
    static const QStringList names{u"qarma"_s, u"kdialog"_s, u"zenity"_s};
    return names;
}

QStringList DialogProgramFileDialog::argumentsFor(const QString &program)
{
    if (program == u"kdialog")
        return {u"--getopenfilename"_s, u"."_s, u"PDF (*.pdf *.PDF)"_s};
    // qarma speaks zenity's language.
    return {u"--file-selection"_s, u"--file-filter=PDF | *.pdf *.PDF"_s};
}

FilePick DialogProgramFileDialog::interpret(int exitCode, const QByteArray &output,
                                            const QByteArray &errors)
{
    FilePick pick;
    // The printed path keeps its bytes, UTF-8 or not, on their way to the open call.
    QString text = FileNameBytes::decode(output);
    if (exitCode == kCancelledExitCode && text.trimmed().isEmpty()) {
        pick.status = FilePick::Cancelled;
        return pick;
    }
    if (exitCode != 0) {
        pick.status = FilePick::Error;
        const QString reason = firstLine(errors, kMaxReasonChars);
        pick.problem = FileDialogProblem::Failed;
        pick.exitStatus = exitCode;
        pick.message = reason;
        return pick;
    }
    // The dialog chooses one file, so everything it printed is that one path but the newline it
    // ends with: spaces and newlines inside a file's name belong to the path.
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty()) {
        pick.status = FilePick::Error;
        pick.problem = FileDialogProblem::NoFile;
        return pick;
    }
    pick.status = FilePick::Picked;
    pick.path = text;
    pick.name = QFileInfo(text).fileName();
    return pick;
}

void DialogProgramFileDialog::pickPdf(QObject *context, Done done)
{
    QString executable;
    for (const QString &name : programs()) {
        executable = QStandardPaths::findExecutable(name);
        if (!executable.isEmpty())
            break;
    }
    if (executable.isEmpty()) {
        FilePick pick;
        pick.status = FilePick::Error;
        pick.problem = FileDialogProblem::NoProgram;
        done(pick);
        return;
    }

    auto *process = new QProcess(this);
    process->setProgram(executable);
    process->setArguments(argumentsFor(QFileInfo(executable).fileName()));
    process->setStandardInputFile(QProcess::nullDevice());
    auto output = std::make_shared<QByteArray>();
    // The error output is read as it comes, so a program that floods it cannot fill our memory;
    // only its beginning is kept, for the message.
    auto errors = std::make_shared<QByteArray>();
    auto finish = [process, done = std::move(done),
                   context = QPointer<QObject>(context)](const FilePick &pick) {
        process->disconnect();
        process->deleteLater();
        if (context)
            done(pick);
    };
    connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
        output->append(process->readAllStandardOutput());
        if (output->size() > kMaxStreamBytes)
            process->kill();
    });
    connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        keepUpTo(*errors, process->readAllStandardError(), kMaxStreamBytes);
    });
    connect(process, &QProcess::finished, process,
            [process, output, errors, finish](int exitCode, QProcess::ExitStatus status) {
                output->append(process->readAllStandardOutput());
                if (status == QProcess::CrashExit || output->size() > kMaxStreamBytes) {
                    FilePick pick;
                    pick.status = FilePick::Error;
                    pick.problem = FileDialogProblem::Stopped;
                    finish(pick);
                    return;
                }
                keepUpTo(*errors, process->readAllStandardError(), kMaxStreamBytes);
                finish(interpret(exitCode, *output, *errors));
            });
    connect(process, &QProcess::errorOccurred, process,
            [process, finish](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return; // crashes and the rest end in finished()
                FilePick pick;
                pick.status = FilePick::Error;
                pick.problem = FileDialogProblem::NotStarted;
                pick.message = process->errorString();
                finish(pick);
            });
    process->start();
}

} // namespace sorin
