// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "platform/file_dialog_problem.h"
#include "sorin_app_export.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <stdexcept>

namespace sorin {

class AppLocalizations;

/// The loader of the program's strings: tells which locales have strings and produces the strings
/// object for a locale. Locales are locale tags as the platform reports them ("ja-JP", "en_GB",
/// "th"); only their language code counts.
class SORIN_APP_EXPORT AppLocalizationsDelegate
{
public:
    /// True exactly when the canonical language code of `locale` is en, ja or th.
    bool isSupported(QStringView locale) const;
    /// The strings of `locale`, at once: they are compiled in, so loading never waits.
    std::unique_ptr<AppLocalizations> load(QStringView locale) const;
    /// The strings never change while the program runs.
    bool shouldReload(const AppLocalizationsDelegate &) const { return false; }
};

/// The texts of the interface in one language, one read-only text per key.
class SORIN_APP_EXPORT AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;

    /// The one shared loader.
    static const AppLocalizationsDelegate delegate;

    virtual QString closePdf() const = 0;
    virtual QString lastPage() const = 0;
    virtual QString page() const = 0;
    virtual QString firstPage() const = 0;
    virtual QString goToPage() const = 0;
    /// The go-to-page field's name, for screen readers.
    virtual QString pageNumber() const = 0;
    virtual QString cancel() const = 0;
    virtual QString go() const = 0;
    virtual QString invalidPageNumber() const = 0;
    virtual QString errorOpeningPdf() const = 0;
    virtual QString tapToChoosePdf() const = 0;
    /// The password dialog: what it asks for, what it says of a password that did not unlock
    /// the book, the field's name and the button that opens the book with it.
    virtual QString passwordProtected() const = 0;
    virtual QString wrongPassword() const = 0;
    virtual QString password() const = 0;
    virtual QString open() const = 0;

    /// The program's own message for a failed file dialog; `status` and `detail` as the problem
    /// says (an exit status, the dialog program's or the system's words).
    virtual QString fileDialogProblem(FileDialogProblem problem, int status,
                                      const QString &detail) const = 0;
};

/// Raised by lookupAppLocalizations for a locale whose language has no strings.
class SORIN_APP_EXPORT UnsupportedLocaleError : public std::runtime_error
{
public:
    explicit UnsupportedLocaleError(QStringView locale);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The strings object of `locale`'s language (en, ja or th, by canonical language code).
/// Throws UnsupportedLocaleError for any other language.
SORIN_APP_EXPORT std::unique_ptr<AppLocalizations> lookupAppLocalizations(QStringView locale);

/// The language code of a locale tag in canonical form: the first subtag, lower case, with a
/// deprecated code replaced by its current one ("iw" gives "he"). Empty when the tag has none.
SORIN_APP_EXPORT QString canonicalLanguageCode(QStringView locale);

/// Texts that are the same in every language.
namespace CommonTexts {
/// The application title.
inline constexpr QStringView appTitle = u"Sorin";
/// The home-screen headline: its first part (shown in title-large) and its second part (title-medium).
inline constexpr QStringView headlineTop = u"ソリン\n";
inline constexpr QStringView headlineBottom = u"Travine\n\n\n";
/// Put before a platform error's text in the home screen's message bar.
inline constexpr QStringView unsupportedOperationPrefix = u"Unsupported operation ";
/// The only file extension the file-open dialog allows.
inline constexpr QStringView pdfExtension = u"pdf";
/// Title of the open-failure dialog.
inline constexpr QStringView openFailed = u"Open Failed :(";
/// The only button of the open-failure and invalid-page-number dialogs.
inline constexpr QStringView ok = u"Ok";
/// Put before the page count in the go-to-page field's hint.
inline constexpr QStringView pageRangeHintPrefix = u"1 ~ ";
/// Separators inside the navigation bar's page indicator.
inline constexpr QStringView indicatorSpace = u" ";
inline constexpr QStringView indicatorDash = u" - ";
inline constexpr QStringView indicatorSlash = u" / ";
} // namespace CommonTexts

} // namespace sorin
