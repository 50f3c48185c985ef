// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_th.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// Deprecated ISO 639 language codes and the codes that replaced them, as locale systems
// canonicalise them. None of them gives or takes away en, ja or th.
constexpr std::array<std::pair<QStringView, QStringView>, 5> deprecatedLanguageCodes{{
        {u"in", u"id"},
        {u"iw", u"he"},
        {u"ji", u"yi"},
        {u"jw", u"jv"},
        {u"mo", u"ro"},
}};

} // namespace

// The class holds no data members, so this single const object carries no state and callers can
// share it freely.
const AppLocalizationsDelegate AppLocalizations::delegate;

// Cuts the tag at its first separator, lower-cases what is left and then swaps a deprecated code.
// "JA_jp.UTF-8" stops at index 2 and gives "ja".
QString canonicalLanguageCode(QStringView locale)
{
    qsizetype end = 0;
    // The size test comes first, so a tag with no separator is taken whole without reading past
    // its end.
    while (end < locale.size() && locale[end] != u'-' && locale[end] != u'_' && locale[end] != u'.'
           && locale[end] != u'@')
        ++end;
    // Lower-casing must precede the table search, because the comparison is case-sensitive and the
    // table is in lower case.
    QString code = locale.first(end).toString().toLower();
    for (const auto &[deprecated, current] : deprecatedLanguageCodes) {
        if (code == deprecated)
            return current.toString();
    }
    return code;
}

bool AppLocalizationsDelegate::isSupported(QStringView locale) const
{
    const QString code = canonicalLanguageCode(locale);
    // These codes must match the branches of lookupAppLocalizations: one accepted only here would
    // make load throw.
    return code == u"en" || code == u"ja" || code == u"th";
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(QStringView locale) const
{
    return lookupAppLocalizations(locale);
}

UnsupportedLocaleError::UnsupportedLocaleError(QStringView locale)
    : std::runtime_error((u"AppLocalizations.delegate failed to load unsupported locale \""_s
                          + locale.toString() + u"\"."_s)
                                 .toStdString())
{ }

std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView locale)
{
    const QString code = canonicalLanguageCode(locale);
    if (code == u"en")
        return std::make_unique<AppLocalizationsEn>();
    if (code == u"ja")
        return std::make_unique<AppLocalizationsJa>();
    if (code == u"th")
        return std::make_unique<AppLocalizationsTh>();
    // Reached for an empty code too; the error quotes the tag as it was given, not its canonical
    // form.
    throw UnsupportedLocaleError(locale);
}

} // namespace sorin
