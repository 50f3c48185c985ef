// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/fake_platform.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace sorin::testing {

namespace {

/// Hands `answer` to `done` on the next turn of the event loop, as a real service answers later,
/// or drops it when `context` has gone by then; `replied` (a member of `owner`) counts it either
/// way.
template<typename Done, typename Answer>
void answerLater(QObject *owner, QObject *context, Done done, Answer answer, int &replied)
{
    QTimer::singleShot(0, owner,
                       [&replied, guard = QPointer<QObject>(context), done = std::move(done),
                        answer = std::move(answer)] {
                           if (guard)
                               done(answer);
                           ++replied;
                       });
}

} // namespace

void FakeFileDialog::pickPdf(QObject *context, Done done)
{
    ++opened;
    answerLater(this, context, std::move(done), answer, replied);
}

void FakePermissionService::requestMediaLibrary(QObject *context, Done done)
{
    ++asked;
    answerLater(this, context, std::move(done), answer, replied);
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
