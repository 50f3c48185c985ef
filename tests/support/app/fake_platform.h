// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Fakes of the platform services for tests: a file dialog and a permission service that answer
// what the test says, and a debug log that keeps its lines.

#include "platform/appearance.h"
#include "platform/debug_log.h"
#include "platform/file_dialog.h"
#include "platform/permission_service.h"

#include <QStringList>

namespace sorin::testing {

/// A file dialog that answers `answer` at once (on the next turn of the event loop).
class FakeFileDialog final : public FileDialog
{
    Q_OBJECT
public:
    using FileDialog::FileDialog;
    FilePick answer;
    int opened = 0;
    /// How many answers have come back: handed over, or dropped as the asker had gone.
    int replied = 0;

    void pickPdf(QObject *context, Done done) override;
};

/// A permission service that answers `answer` at once (on the next turn of the event loop).
class FakePermissionService final : public PermissionService
{
    Q_OBJECT
public:
    using PermissionService::PermissionService;
    Status answer = Status::Granted;
    int asked = 0;
    /// How many answers have come back: handed over, or dropped as the asker had gone.
    int replied = 0;

    void requestMediaLibrary(QObject *context, Done done) override;
};

/// A debug log that keeps its lines for the test to read.
class RecordingDebugLog final : public DebugLog
{
    Q_OBJECT
public:
    using DebugLog::DebugLog;
    QStringList lines;
    void write(const QString &line) override;
};

/// An appearance set by hand, light or dark, with or without reduced motion.
class FixedAppearance final : public Appearance
{
    Q_OBJECT
public:
    explicit FixedAppearance(bool dark = false, QObject *parent = nullptr);
    bool isDark() const override { return m_dark; }
    void setDark(bool dark);
    bool reducedMotion() const override { return m_reducedMotion; }
    void setReducedMotion(bool reduced);

private:
    bool m_dark;
    bool m_reducedMotion = false;
};

} // namespace sorin::testing
