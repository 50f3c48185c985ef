// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "l10n/app_localizations.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;
class QTranslator;

namespace sorin {

/// The languages that have strings, in the order the program lists them. The first is also the
/// locale of a device that reports none.
SORIN_APP_EXPORT QStringList supportedLocales();

/// The device's preferred locales, most preferred first, from the platform's UI languages
/// (QLocale::system().uiLanguages()). The POSIX locale ("C"), which a system without any locale
/// setting reports, is no preferred locale.
SORIN_APP_EXPORT QStringList devicePreferredLocales(const QStringList &uiLanguages);
SORIN_APP_EXPORT QStringList devicePreferredLocales();

/// The application locale for the device's preferred locales (most preferred first): the first
/// one whose language has strings, unchanged (region and script kept), as the user's ordered
/// language list asks (German, then Thai, shows Thai). When no language of the list has strings,
/// the first one, unchanged (shown with the English strings); "en" when the list is empty.
SORIN_APP_EXPORT QString resolveApplicationLocale(const QStringList &preferredLocales);

/// The strings of one interface (one QML engine) in the application locale, for QML. A locale whose
/// language has no strings shows the English ones.
/// Once told to follow the device (followDeviceLocale), it resolves the locale again whenever the
/// system reports a change of locale, and every text bound to it switches at once.
class SORIN_APP_EXPORT L10n : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged FINAL)
    /// False when the locale's language has no strings of its own and English is shown.
    Q_PROPERTY(bool localeHasStrings READ localeHasStrings NOTIFY localeChanged FINAL)

    Q_PROPERTY(QString closePdf READ closePdf NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString lastPage READ lastPage NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString page READ page NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString firstPage READ firstPage NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString goToPage READ goToPage NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString pageNumber READ pageNumber NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString cancel READ cancel NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString go READ go NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString invalidPageNumber READ invalidPageNumber NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString errorOpeningPdf READ errorOpeningPdf NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString tapToChoosePdf READ tapToChoosePdf NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString passwordProtected READ passwordProtected NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString wrongPassword READ wrongPassword NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString password READ password NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString open READ open NOTIFY localeChanged FINAL)

    // The texts that are the same in every language.
    Q_PROPERTY(QString title READ title NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString headlineTop READ headlineTop NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString headlineBottom READ headlineBottom NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString openFailed READ openFailed NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString ok READ ok NOTIFY localeChanged FINAL)

public:
    /// The strings of `engine`, created for the system's preferred locales on first use.
    static L10n *of(QQmlEngine *engine);
    static L10n *create(QQmlEngine *engine, QJSEngine *);

    // Not default-constructible on purpose: QML must get the engine's instance through create().
    explicit L10n(const QStringList &preferredLocales, QObject *parent = nullptr);
    ~L10n() override;

    /// Picks the application locale again from `preferredLocales` (most preferred first).
    void setPreferredLocales(const QStringList &preferredLocales);
    QStringList preferredLocales() const { return m_preferred; }

    QString localeName() const { return m_locale; }
    bool localeHasStrings() const { return m_hasStrings; }
    /// The strings shown: those of the locale's language, or English.
    const AppLocalizations &strings() const { return *m_strings; }

    /// Replaces the Qt translations of this interface by those of the application locale (Qt's own
    /// and Qt Quick's texts) from `directory`. Returns the catalogues found; a language that Qt
    /// has no translations for gets none, which is not an error.
    QStringList installQtTranslations(const QString &directory);

    /// From now on, a change of the system's locale (QEvent::LocaleChange, which the platform sends
    /// to the application) sets up the languages of this interface's engine again from the device's
    /// preferred locales.
    void followLocaleChanges();

    QString closePdf() const { return m_strings->closePdf(); }
    QString lastPage() const { return m_strings->lastPage(); }
    QString page() const { return m_strings->page(); }
    QString firstPage() const { return m_strings->firstPage(); }
    QString goToPage() const { return m_strings->goToPage(); }
    QString pageNumber() const { return m_strings->pageNumber(); }
    QString cancel() const { return m_strings->cancel(); }
    QString go() const { return m_strings->go(); }
    QString invalidPageNumber() const { return m_strings->invalidPageNumber(); }
    QString errorOpeningPdf() const { return m_strings->errorOpeningPdf(); }
    QString tapToChoosePdf() const { return m_strings->tapToChoosePdf(); }
    QString passwordProtected() const { return m_strings->passwordProtected(); }
    QString wrongPassword() const { return m_strings->wrongPassword(); }
    QString password() const { return m_strings->password(); }
    QString open() const { return m_strings->open(); }

    QString title() const { return CommonTexts::appTitle.toString(); }
    QString headlineTop() const { return CommonTexts::headlineTop.toString(); }
    QString headlineBottom() const { return CommonTexts::headlineBottom.toString(); }
    QString openFailed() const { return CommonTexts::openFailed.toString(); }
    QString ok() const { return CommonTexts::ok.toString(); }

Q_SIGNALS:
    void localeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeQtTranslations();

    QStringList m_preferred;
    QString m_locale;
    bool m_hasStrings = false;
    std::unique_ptr<AppLocalizations> m_strings;
    QList<QTranslator *> m_translators;
    bool m_followsLocaleChanges = false;
};

/// Sets up the languages of the interface in `engine`: picks the application locale from
/// `preferredLocales` (the device's, most preferred first: devicePreferredLocales()),
/// makes it the engine's UI language and the default locale, gives the engine's `L10n` its strings
/// and installs Qt's own translations for it from Qt's translations folder. Returns the locale.
SORIN_APP_EXPORT QString installLocalization(QQmlEngine &engine,
                                             const QStringList &preferredLocales);

/// Sets up the languages of the interface in `engine` from the device's preferred locales, as its
/// PlatformServices report them (installLocalization), and again after every change of the system's
/// locale while the program runs. Returns the locale.
SORIN_APP_EXPORT QString followDeviceLocale(QQmlEngine &engine);

} // namespace sorin
