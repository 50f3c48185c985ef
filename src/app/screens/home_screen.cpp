// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/home_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_en.h"
#include "l10n/l10n.h"
#include "platform/permission_service.h"
#include "platform/platform_services.h"
#include "timing_trace.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace sorin {

// Turns window measurements into layout numbers and drives one file choice from tap to result. The
// setters store a value and signal only on a real change, while insets and icon size are computed
// on each read. A choice runs from pickFiles through an optional permission request to openDialog,
// and its answer lands in handlePick, which emits openReader, emits showMessage or ends silently.
// The picking flag spans each wait for an answer and, together with readerBusy, keeps pickFiles
// from starting again.
MyHomePageState::MyHomePageState(QObject *parent) : QObject(parent)
{
    // On phones the system bars sit over the top of the window; desktops have none.
    if (!RunningPlatform::isDesktop(RunningPlatform::current())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            m_topSafeInset = screen->availableGeometry().top() - screen->geometry().top();
    }
}

void MyHomePageState::setWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    // One signal covers the derived numbers too, since either side can flip the orientation. Going
    // from 400x800 to 800x400, width first, passes through 800x800, which still counts as
    // portrait, and turns landscape only when the height arrives.
    Q_EMIT layoutChanged();
}

void MyHomePageState::setHeight(qreal height)
{
    if (height == m_height)
        return;
    m_height = height;
    Q_EMIT layoutChanged();
}

void MyHomePageState::setTopSafeInset(qreal inset)
{
    if (inset == m_topSafeInset)
        return;
    m_topSafeInset = inset;
    Q_EMIT layoutChanged();
}

qreal MyHomePageState::horizontalInset() const
{
    return portrait() ? kPortraitSideInset : 0;
}

qreal MyHomePageState::verticalInset() const
{
    if (portrait() || platform() == RunningPlatform::MacOS)
        return kTallInset;
    // Reached only in landscape off macOS: a top inset of 24 gives 24 + 8 = 32.
    return m_topSafeInset + kSafeAreaGap;
}

qreal MyHomePageState::iconSize() const
{
    return portrait() ? kPortraitIconSize : kLandscapeIconSize;
}

PlatformServices *MyHomePageState::services() const
{
    QQmlEngine *engine = qmlEngine(this);
    return engine ? PlatformServices::of(engine) : nullptr;
}

RunningPlatform::Kind MyHomePageState::platform() const
{
    const PlatformServices *s = services();
    return s ? s->runningPlatform() : RunningPlatform::current();
}

void MyHomePageState::setReaderBusy(bool busy)
{
    if (busy == m_readerBusy)
        return;
    m_readerBusy = busy;
    Q_EMIT readerBusyChanged();
}

void MyHomePageState::setPicking(bool picking)
{
    if (picking == m_picking)
        return;
    m_picking = picking;
    Q_EMIT pickingChanged();
}

void MyHomePageState::pickFiles()
{
    // Taps and keys while the dialog is open, or while the picked book opens, are not new picks.
    if (m_picking || m_readerBusy)
        return;
    PlatformServices *s = services();
    if (!s)
        return;
    // Read once and carried through the callbacks, so the permission step and the spread choice in
    // handlePick rest on the same platform.
    const RunningPlatform::Kind kind = s->runningPlatform();
    if (RunningPlatform::isDesktop(kind)) {
        openDialog(kind);
        return;
    }
    if (!s->permissionService())
        return;
    setPicking(true);
    s->permissionService()->requestMediaLibrary(
            this, [this, kind](PermissionService::Status status) {
                // Cleared first so that a refusal leaves the next tap free to try again; after a
                // grant, openDialog raises the flag anew.
                setPicking(false);
                // Anything but a grant ends the attempt without a word.
                if (status == PermissionService::Status::Granted)
                    openDialog(kind);
            });
}

void MyHomePageState::openDialog(RunningPlatform::Kind platform)
{
    PlatformServices *s = services();
    // Tested before picking is set, so a missing dialog reports a message without blocking later
    // attempts.
    if (!s || !s->fileDialog()) {
        logException(strings().fileDialogProblem(FileDialogProblem::Unavailable, 0, {}));
        return;
    }
    // Set before the call: a dialog that cannot start answers at once, from inside it.
    setPicking(true);
    s->fileDialog()->pickPdf(
            this, [this, platform](const FilePick &pick) { handlePick(pick, platform); });
}

void MyHomePageState::handlePick(const FilePick &pick, RunningPlatform::Kind platform)
{
    // Ends the attempt before its result is acted on: handlers of openReader and showMessage
    // already see picking as false.
    setPicking(false);
    switch (pick.status) {
    case FilePick::Picked:
        traceTiming("file picked");
        if (!pick.path.isEmpty())
            Q_EMIT openReader(pick.path, pick.name, RunningPlatform::usesSpreadLayout(platform));
        return;
    case FilePick::Cancelled:
        return;
    case FilePick::PlatformError:
        logException(CommonTexts::unsupportedOperationPrefix.toString() + pick.message);
        return;
    case FilePick::Error:
        logException(strings().fileDialogProblem(pick.problem, pick.exitStatus, pick.message));
        return;
    }
}

const AppLocalizations &MyHomePageState::strings() const
{
    QQmlEngine *engine = qmlEngine(this);
    if (engine)
        return L10n::of(engine)->strings();
    // Static because a reference is returned: it must outlive the call.
    static const AppLocalizationsEn english;
    return english;
}

void MyHomePageState::logException(const QString &text)
{
    Q_EMIT showMessage(text);
}

} // namespace sorin
