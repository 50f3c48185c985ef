// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/fake_platform.h"

#include <QPointer>
#include <QTimer>

namespace sorin::testing {

void FakeFileDialog::pickPdf(QObject *context, Done done)
{
    ++opened;
    QTimer::singleShot(0, this, [this, guard = QPointer<QObject>(context), done, pick = answer] {
        if (guard)
            done(pick);
        ++replied;
    });
}

void FakePermissionService::requestMediaLibrary(QObject *context, Done done)
{
    ++asked;
    QTimer::singleShot(0, this, [this, guard = QPointer<QObject>(context), done, status = answer] {
        if (guard)
            done(status);
        ++replied;
    });
}

void RecordingDebugLog::write(const QString &line)
{
    lines.append(line);
}

FixedAppearance::FixedAppearance(bool dark, QObject *parent) : Appearance(parent), m_dark(dark) { }

void FixedAppearance::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT isDarkChanged();
}

void FixedAppearance::setReducedMotion(bool reduced)
{
    if (m_reducedMotion == reduced)
        return;
    m_reducedMotion = reduced;
    Q_EMIT reducedMotionChanged();
}

} // namespace sorin::testing
