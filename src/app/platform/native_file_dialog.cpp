// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/native_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace sorin {

// Opens a parentless Qt dialog that deletes itself on close and turns its signals into one answer.
// A chosen file reports Picked with its path and name, and a close without one reports Cancelled.
void NativeFileDialog::pickPdf(QObject *context, Done done)
{
    auto *dialog = new QFileDialog(nullptr, QString(), QString(), u"PDF (*.pdf)"_s);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto guard = QPointer<QObject>(context);
    // Both handlers hold copies of this pointer, so finished() can tell that fileSelected() has
    // already answered and does not report a cancel after a pick.
    auto answered = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, dialog,
            [done, guard, answered](const QString &path) {
                *answered = true;
                if (!guard)
                    return;
                FilePick pick;
                pick.status = FilePick::Picked;
                pick.path = path;
                pick.name = QFileInfo(path).fileName();
                done(pick);
            });
    connect(dialog, &QFileDialog::finished, dialog, [done, guard, answered](int) {
        if (*answered || !guard)
            return;
        // A default FilePick has status Cancelled.
        done(FilePick{});
    });
    dialog->open();
}

} // namespace sorin
