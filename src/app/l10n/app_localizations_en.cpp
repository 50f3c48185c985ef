// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations_en.h"

using namespace Qt::StringLiterals;

namespace sorin {

QString AppLocalizationsEn::closePdf() const
{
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
    return u"Go To Page:"_s;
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

} // namespace sorin
