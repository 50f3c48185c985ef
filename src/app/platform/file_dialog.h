// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/file_dialog_problem.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QString>

#include <functional>

namespace sorin {

/// What one attempt to choose a PDF file came to.
struct FilePick
{
    enum Status {
        Picked, ///< a file was chosen; `path` may still be empty when the platform gave none
        Cancelled, ///< the user closed the dialog without choosing
        PlatformError, ///< the platform's dialog service failed; `message` is its text
        Error, ///< any other failure (no dialog program, garbage output, ...); `message` says what
    };
    Status status = Cancelled;
    QString path;
    QString name;
    /// The platform's own text of a PlatformError, or the detail of `problem`.
    QString message;
    /// For an Error: what went wrong, told in the interface's language (with `exitStatus` and
    /// `message` where the problem has them); None leaves `message` as the whole text.
    FileDialogProblem problem = FileDialogProblem::None;
    int exitStatus = 0;
};

/// The platform's file-open dialog, restricted to PDF files, choosing one file.
class SORIN_APP_EXPORT FileDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    using Done = std::function<void(const FilePick &)>;

    /// Opens the dialog without blocking and calls `done` once, on the GUI thread, when it closes.
    /// `done` is not called if `context` is destroyed first. Attempts may overlap.
    virtual void pickPdf(QObject *context, Done done) = 0;
};

} // namespace sorin
