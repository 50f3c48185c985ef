// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/file_dialog.h"
#include "sorin_app_export.h"

namespace sorin {

/// The platform's own open dialog through Qt (macOS, Windows and the mobile document pickers),
/// filtered to PDF files, choosing one file. Needs a QApplication.
class SORIN_APP_EXPORT NativeFileDialog final : public FileDialog
{
    Q_OBJECT
public:
    using FileDialog::FileDialog;
    void pickPdf(QObject *context, Done done) override;
};

} // namespace sorin
