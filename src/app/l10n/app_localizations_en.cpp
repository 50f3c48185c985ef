// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_en.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsEn::closePdf() const
{
    // The _s literal builds the QString over static data, so returning a text neither allocates
    // nor converts.
    return u"Close PDF"_s;
}

QString AppLocalizationsEn::lastPage() const
{
    return u"Last Page"_s;
}

QString AppLocalizationsEn::page() const
{
    return u"Page"_s;
}

QString AppLocalizationsEn::firstPage() const
{
    return u"First Page"_s;
}

QString AppLocalizationsEn::goToPage() const
{
    // The colon belongs to the English text; the Japanese and Thai texts for this key have none.
    return u"Go To Page:"_s;
}

QString AppLocalizationsEn::pageNumber() const
{
    return u"Page number"_s;
}

QString AppLocalizationsEn::cancel() const
{
    return u"Cancel"_s;
}

QString AppLocalizationsEn::go() const
{
    return u"Go"_s;
}

QString AppLocalizationsEn::invalidPageNumber() const
{
    return u"Invalid Page Number"_s;
}

QString AppLocalizationsEn::errorOpeningPdf() const
{
    return u"There was an error opening this pdf file. Please try other files."_s;
}

QString AppLocalizationsEn::tapToChoosePdf() const
{
    return u"Tap anywhere to choose your pdf file."_s;
}

QString AppLocalizationsEn::passwordProtected() const
{
    return u"This file is protected by a password."_s;
}

QString AppLocalizationsEn::wrongPassword() const
{
    return u"Wrong password. Please try again."_s;
}

QString AppLocalizationsEn::password() const
{
    return u"Password"_s;
}

QString AppLocalizationsEn::open() const
{
    return u"Open"_s;
}

// Picks a sentence by problem and fills in only what that sentence uses: status counts for Failed
// alone, while detail serves NotStarted and Failed and is also the result when no sentence
// applies.
QString AppLocalizationsEn::fileDialogProblem(FileDialogProblem problem, int status,
                                              const QString &detail) const
{
    switch (problem) {
    case FileDialogProblem::None:
        // None has no sentence of its own, so it leaves the switch and returns detail unchanged.
        break;
    case FileDialogProblem::Unavailable:
        return u"No file dialog is available on this platform."_s;
    case FileDialogProblem::NoProgram:
        return u"No file dialog program was found. Install zenity, kdialog or qarma."_s;
    case FileDialogProblem::NotStarted:
        return u"The file dialog could not be started: %1"_s.arg(detail);
    case FileDialogProblem::Failed:
        // An empty detail selects the shorter sentence, which avoids a dangling colon. Status 2
        // with detail "no display" gives "The file dialog failed (exit status 2): no display". The
        // status is filled in first, so a percent sign in detail cannot be taken for a marker.
        return detail.isEmpty()
                       ? u"The file dialog failed (exit status %1)."_s.arg(status)
                       : u"The file dialog failed (exit status %1): %2"_s.arg(status).arg(detail);
    case FileDialogProblem::Stopped:
        return u"The file dialog stopped unexpectedly."_s;
    case FileDialogProblem::NoFile:
        return u"The file dialog returned no file."_s;
    }
    // Also catches a value outside the listed cases, as the switch has no default.
    return detail;
}

} // namespace sorin
