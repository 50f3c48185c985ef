// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/l10n.h"

#include "platform/platform_services.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlEngine>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// The catalogues of Qt's own texts that the interface shows: Qt's core and GUI texts, and those of
// Qt Quick and its controls.
constexpr QStringView qtCatalogues[] = {u"qtbase", u"qtdeclarative"};

} // namespace

QStringList supportedLocales()
{
    return {u"en"_s, u"ja"_s, u"th"_s};
}

// "C" and "POSIX" are dropped wherever they stand in the list, so a list of just "C" comes back
// empty and resolveApplicationLocale then answers "en".
QStringList devicePreferredLocales(const QStringList &uiLanguages)
{
    QStringList preferred = uiLanguages;
    preferred.removeIf([](const QString &locale) { return locale == u"C" || locale == u"POSIX"; });
    return preferred;
}

QStringList devicePreferredLocales()
{
    return devicePreferredLocales(QLocale::system().uiLanguages());
}

QString resolveApplicationLocale(const QStringList &preferredLocales)
{
    if (preferredLocales.isEmpty())
        return supportedLocales().first();
    for (const QString &locale : preferredLocales) {
        if (AppLocalizations::delegate.isSupported(locale))
            return locale;
    }
    // With {"de"} this returns "de": dates and numbers can still follow German while
    // setPreferredLocales loads the English strings.
    return preferredLocales.first();
}

L10n *L10n::of(QQmlEngine *engine)
{
    Q_ASSERT(engine);
    // The engine's child list is the registry: a second call finds the object that the first one
    // parented to the engine, which also deletes it.
    if (auto *l10n = engine->findChild<L10n *>(QString(), Qt::FindDirectChildrenOnly))
        return l10n;
    return new L10n(devicePreferredLocales(), engine);
}

L10n *L10n::create(QQmlEngine *engine, QJSEngine *)
{
    L10n *l10n = of(engine);
    // The engine already owns the object as its QObject parent, so the QML side must not take
    // ownership too.
    QJSEngine::setObjectOwnership(l10n, QJSEngine::CppOwnership);
    return l10n;
}

L10n::L10n(const QStringList &preferredLocales, QObject *parent) : QObject(parent)
{
    setPreferredLocales(preferredLocales);
}

L10n::~L10n()
{
    removeQtTranslations();
}

void L10n::setPreferredLocales(const QStringList &preferredLocales)
{
    m_preferred = preferredLocales;
    const QString locale = resolveApplicationLocale(preferredLocales);
    // Null strings mark the constructor's call, which must always load. Later, going from {"th",
    // "en"} to {"th", "ja"} still resolves to "th" and emits nothing, though the new list is kept.
    if (m_strings && locale == m_locale)
        return;
    m_locale = locale;
    const AppLocalizationsDelegate &delegate = AppLocalizations::delegate;
    m_hasStrings = delegate.isSupported(locale);
    // A language without strings of its own is shown in English, the first supported language.
    m_strings = delegate.load(m_hasStrings ? QStringView(locale) : QStringView(u"en"));
    // Emitted last, because bindings read the strings again at once. References taken from
    // strings() before the change are dangling by now.
    Q_EMIT localeChanged();
}

QStringList L10n::installQtTranslations(const QString &directory)
{
    // Translators of the previous language would otherwise stay installed and answer for texts the
    // new one lacks.
    removeQtTranslations();
    const QLocale locale(m_locale);
    QStringList found;
    for (QStringView catalogue : qtCatalogues) {
        auto *translator = new QTranslator(this);
        if (translator->load(locale, catalogue.toString(), u"_"_s, directory)) {
            QCoreApplication::installTranslator(translator);
            m_translators.append(translator);
            found.append(catalogue.toString());
        } else {
            delete translator;
        }
    }
    return found;
}

void L10n::followLocaleChanges()
{
    // followDeviceLocale comes through here again on each locale change, from inside the filter
    // itself.
    if (m_followsLocaleChanges)
        return;
    m_followsLocaleChanges = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool L10n::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees events for other objects too; checking the receiver keeps
    // one change from being handled repeatedly.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        if (auto *engine = qobject_cast<QQmlEngine *>(parent()))
            followDeviceLocale(*engine);
    }
    return false;
}

void L10n::removeQtTranslations()
{
    for (QTranslator *translator : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
}

QString installLocalization(QQmlEngine &engine, const QStringList &preferredLocales)
{
    L10n *l10n = L10n::of(&engine);
    // Must precede installQtTranslations, which reads the locale chosen here.
    l10n->setPreferredLocales(preferredLocales);
    QString locale = l10n->localeName();
    // This default is process-wide, so with several engines the last one set up decides it.
    QLocale::setDefault(QLocale(locale));
    l10n->installQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    engine.setUiLanguage(locale);
    // Runs once the translators are in place, so that re-evaluated texts find them.
    engine.retranslate();
    return locale;
}

QString followDeviceLocale(QQmlEngine &engine)
{
    L10n::of(&engine)->followLocaleChanges();
    return installLocalization(
            engine, devicePreferredLocales(PlatformServices::of(&engine)->preferredLocales()));
}

} // namespace sorin
