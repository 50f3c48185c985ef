// SPDX-License-Identifier: AGPL-3.0-or-later
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

using Accessor = QString (AppLocalizations::*)() const;

// Turns a key name from a data row into the member function that reads that string, so one test
// body can serve all keys. The result is a pointer to member, called as
// `(strings.get()->*accessor)()`.
Accessor accessorOf(const QString &key)
{
    // Built once, on the first call. The keys have to be spelled like the properties of L10n too,
    // because textOfEveryKey uses the same string for `property()`.
    static const QHash<QString, Accessor> accessors = {
            {u"closePdf"_s, &AppLocalizations::closePdf},
            {u"lastPage"_s, &AppLocalizations::lastPage},
            {u"page"_s, &AppLocalizations::page},
            {u"firstPage"_s, &AppLocalizations::firstPage},
            {u"goToPage"_s, &AppLocalizations::goToPage},
            {u"pageNumber"_s, &AppLocalizations::pageNumber},
            {u"cancel"_s, &AppLocalizations::cancel},
            {u"go"_s, &AppLocalizations::go},
            {u"invalidPageNumber"_s, &AppLocalizations::invalidPageNumber},
            {u"errorOpeningPdf"_s, &AppLocalizations::errorOpeningPdf},
            {u"tapToChoosePdf"_s, &AppLocalizations::tapToChoosePdf},
            {u"passwordProtected"_s, &AppLocalizations::passwordProtected},
            {u"wrongPassword"_s, &AppLocalizations::wrongPassword},
            {u"password"_s, &AppLocalizations::password},
            {u"open"_s, &AppLocalizations::open},
    };
    // For a key that is not in the table, `value()` gives a default-constructed Accessor, that is
    // a null pointer; the caller has to check for it before calling through it.
    return accessors.value(key);
}

} // namespace

// Checks the strings objects, the choice of a locale from a list of preferences, and what an
// engine's L10n makes of both. Qt Test runs the private slots in the order they are declared; a
// slot named with `_data` fills a table first, and the slot without that ending then runs once for
// each row. The strings objects are tested directly through lookupAppLocalizations, and L10n
// mostly on its own object, while the last tests go through a QML engine.
class TestL10n : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textOfEveryKey_data();
    void textOfEveryKey();
    void fileDialogProblemsInEveryLanguage_data();
    void fileDialogProblemsInEveryLanguage();
    void isSupported_data();
    void isSupported();
    void lookupOfUnsupportedLocaleFails_data();
    void lookupOfUnsupportedLocaleFails();
    void applicationLocale_data();
    void applicationLocale();
    void posixLocaleIsNoPreference();
    void changingLocaleNotifiesOnce();
    void commonTexts();
    void qmlSeesTheEnginesStrings();
    void installLocalizationSetsEngineAndQtTranslations();
    void localeWithoutQtTranslationsInstallsNone();
};

void TestL10n::textOfEveryKey_data()
{
    // Column names and types must match the QFETCH lines of the test, which look the values up by
    // name at run time; a mismatch stops the test program rather than the build.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("thai");
    QTest::newRow("closePdf") << u"closePdf"_s << u"Close PDF"_s << u"閉じる"_s << u"ปิด PDF"_s;
    QTest::newRow("lastPage") << u"lastPage"_s << u"Last Page"_s << u"最後"_s << u"หน้าสุดท้าย"_s;
    QTest::newRow("page") << u"page"_s << u"Page"_s << u"ページ"_s << u"หน้า"_s;
    QTest::newRow("firstPage") << u"firstPage"_s << u"First Page"_s << u"最初"_s << u"หน้าแรก"_s;
    QTest::newRow("goToPage") << u"goToPage"_s << u"Go To Page:"_s << u"ページへ"_s << u"ไปที่หน้า"_s;
    QTest::newRow("pageNumber") << u"pageNumber"_s << u"Page number"_s << u"ページ番号"_s
                                << u"เลขหน้า"_s;
    QTest::newRow("cancel") << u"cancel"_s << u"Cancel"_s << u"戻る"_s << u"ยกเลิก"_s;
    QTest::newRow("go") << u"go"_s << u"Go"_s << u"飛ぶ"_s << u"ไป"_s;
    QTest::newRow("invalidPageNumber") << u"invalidPageNumber"_s << u"Invalid Page Number"_s
                                       << u"無効なページ番号"_s << u"คุณกรอกเลขหน้าไม่ถูกต้อง"_s;
    QTest::newRow("errorOpeningPdf")
            << u"errorOpeningPdf"_s
            << u"There was an error opening this pdf file. Please try other files."_s
            << u"他のファイルを開いてみてください。"_s
            << u"ไม่สามารถเปิดไฟล์ที่คุณเลือกได้ กรุณาลองเปิด PDF ไฟล์อื่น"_s;
    QTest::newRow("tapToChoosePdf")
            << u"tapToChoosePdf"_s << u"Tap anywhere to choose your pdf file."_s
            << u"タップして、PDFを選択してください。"_s << u"แตะเพื่อเลือกไฟล์ PDF"_s;
    QTest::newRow("passwordProtected")
            << u"passwordProtected"_s << u"This file is protected by a password."_s
            << u"このファイルはパスワードで保護されています。"_s << u"ไฟล์นี้ได้รับการป้องกันด้วยรหัสผ่าน"_s;
    QTest::newRow("wrongPassword") << u"wrongPassword"_s << u"Wrong password. Please try again."_s
                                   << u"パスワードが違います。もう一度入力してください。"_s
                                   << u"รหัสผ่านไม่ถูกต้อง โปรดลองอีกครั้ง"_s;
    QTest::newRow("password") << u"password"_s << u"Password"_s << u"パスワード"_s << u"รหัสผ่าน"_s;
    QTest::newRow("open") << u"open"_s << u"Open"_s << u"開く"_s << u"เปิด"_s;
}

// Each key, read both from the strings objects and from the engine's L10n (what QML reads), gives
// exactly the text of its language.
void TestL10n::textOfEveryKey()
{
    QFETCH(QString, key);
    QFETCH(QString, english);
    QFETCH(QString, japanese);
    QFETCH(QString, thai);
    const Accessor accessor = accessorOf(key);
    // A row whose key is missing from accessorOf's table fails here, before the null pointer could
    // be called.
    QVERIFY(accessor);

    // Each text is expected for the bare language as well as with a region, joined by either a
    // hyphen or an underscore.
    const std::pair<QString, QString> cases[] = {
            {u"en"_s, english},
            {u"ja"_s, japanese},
            {u"th"_s, thai},
            {u"en-US"_s, english},
            {u"ja_JP"_s, japanese},
            {u"th-TH"_s, thai},
            // No strings of their own: English.
            {u"de-DE"_s, english},
            {u"zh-Hans-CN"_s, english},
    };
    for (const auto &[locale, expected] : cases) {
        // lookupAppLocalizations throws for a locale without strings, so de-DE and zh-Hans-CN skip
        // this half and are checked only through L10n, which falls back to English.
        if (AppLocalizations::delegate.isSupported(locale)) {
            // The holder has to stay alive for the accessor call, so it is kept in a variable of
            // its own.
            const auto strings = lookupAppLocalizations(locale);
            QCOMPARE((strings.get()->*accessor)(), expected);
        }
        L10n l10n({locale});
        // Reading by property name goes through the meta-object, as QML does. A name that is no
        // property gives an invalid QVariant, whose text is empty, so the comparison fails instead
        // of passing unnoticed.
        QCOMPARE(l10n.property(key.toUtf8().constData()).toString(), expected);
    }
}

void TestL10n::fileDialogProblemsInEveryLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stopped"); // the text of the dialog program stopped unexpectedly
    QTest::newRow("en") << u"en"_s << u"The file dialog stopped unexpectedly."_s;
    QTest::newRow("ja") << u"ja"_s << u"ファイルダイアログが予期せず終了しました。"_s;
    QTest::newRow("th") << u"th"_s << u"หน้าต่างเลือกไฟล์หยุดทำงานโดยไม่คาดคิด"_s;
}

// The program's own messages about the file dialog are in the interface's language, each its own
// text, with the dialog program's exit status and words kept as they are.
void TestL10n::fileDialogProblemsInEveryLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, stopped);
    const auto strings = lookupAppLocalizations(locale);
    const auto english = lookupAppLocalizations(u"en"_s);
    QCOMPARE(strings->fileDialogProblem(FileDialogProblem::Stopped, 0, {}), stopped);
    // A set drops duplicates, so its size tells how many of the problems have a text of their own.
    QSet<QString> texts;
    // None is left out because it has no text of the program's own; it hands back the words it is
    // given, as the last check shows.
    for (const FileDialogProblem problem :
         {FileDialogProblem::Unavailable, FileDialogProblem::NoProgram,
          FileDialogProblem::NotStarted, FileDialogProblem::Failed, FileDialogProblem::Stopped,
          FileDialogProblem::NoFile}) {
        const QString text = strings->fileDialogProblem(problem, 0, {});
        QVERIFY(!text.isEmpty());
        texts.insert(text);
        // English would be compared with itself here, so only the other languages have to differ.
        // This catches a message left untranslated.
        if (locale != u"en")
            QVERIFY(text != english->fileDialogProblem(problem, 0, {}));
    }
    // Must equal the number of problems in the loop's list: if two of the six shared a text, the
    // set would hold only five. A problem added to the list raises this number.
    QCOMPARE(texts.size(), 6);
    // Exit status 5 and the program's words must both appear somewhere in the sentence; the
    // wording around them is free to differ between languages.
    const QString failed =
            strings->fileDialogProblem(FileDialogProblem::Failed, 5, u"cannot open display"_s);
    QVERIFY(failed.contains(u"5"_s) && failed.contains(u"cannot open display"_s));
    QVERIFY(strings->fileDialogProblem(FileDialogProblem::NotStarted, 0, u"No such file"_s)
                    .contains(u"No such file"_s));
    // With None the given words come back unchanged, without any sentence around them, whatever
    // the language.
    QCOMPARE(strings->fileDialogProblem(FileDialogProblem::None, 0, u"the platform's words"_s),
             u"the platform's words"_s);
}

void TestL10n::isSupported_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("supported");
    QTest::newRow("en") << u"en"_s << true;
    QTest::newRow("en-GB") << u"en-GB"_s << true;
    QTest::newRow("ja_JP") << u"ja_JP"_s << true;
    QTest::newRow("ja-Jpan-JP") << u"ja-Jpan-JP"_s << true;
    QTest::newRow("th") << u"th"_s << true;
    // Letter case does not matter in the language part.
    QTest::newRow("th-TH upper case") << u"TH-TH"_s << true;
    // A POSIX name with an encoding after the dot is still recognised by its language.
    QTest::newRow("en_US.UTF-8") << u"en_US.UTF-8"_s << true;
    QTest::newRow("zh") << u"zh"_s << false;
    QTest::newRow("zh-TW") << u"zh-TW"_s << false;
    QTest::newRow("de") << u"de"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("region only") << u"_JP"_s << false;
    QTest::newRow("C") << u"C"_s << false;
    // The language part is compared as a whole: a three-letter code does not count as a match for
    // the two-letter one.
    QTest::newRow("jpn is not ja") << u"jpn"_s << false;
    QTest::newRow("deprecated iw is he") << u"iw-IL"_s << false;
}

void TestL10n::isSupported()
{
    QFETCH(QString, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::delegate.isSupported(locale), supported);
    // A delegate compared with itself has nothing new to load.
    QCOMPARE(AppLocalizations::delegate.shouldReload(AppLocalizations::delegate), false);
    if (supported)
        QVERIFY(AppLocalizations::delegate.load(locale));

    // With a single preference L10n keeps that locale's name even when it has no strings. For "de"
    // the name stays "de", localeHasStrings() is false and the texts are English. A list holding
    // only an empty name keeps the empty name as well, unlike an empty list, which gives "en".
    L10n l10n({locale});
    QCOMPARE(l10n.localeName(), locale);
    QCOMPARE(l10n.localeHasStrings(), supported);
    if (!supported)
        QCOMPARE(l10n.goToPage(), u"Go To Page:"_s);
}

void TestL10n::lookupOfUnsupportedLocaleFails_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("message");
    QTest::newRow("de-DE")
            << u"de-DE"_s
            << u"AppLocalizations.delegate failed to load unsupported locale \"de-DE\"."_s;
    QTest::newRow("empty")
            << QString() << u"AppLocalizations.delegate failed to load unsupported locale \"\"."_s;
}

void TestL10n::lookupOfUnsupportedLocaleFails()
{
    QFETCH(QString, locale);
    QFETCH(QString, message);
    try {
        lookupAppLocalizations(locale);
        // QFAIL records a failure and returns, so a lookup that comes back without throwing cannot
        // pass.
        QFAIL("an unsupported locale gave strings");
    } catch (const UnsupportedLocaleError &error) {
        // The message quotes the locale as it was asked for, so an empty one shows as a pair of
        // quotes with nothing between them.
        QCOMPARE(error.message(), message);
    }
}

void TestL10n::applicationLocale_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("page");
    QTest::newRow("Japanese keeps its region")
            << QStringList{u"ja-JP"_s} << u"ja-JP"_s << u"ページ"_s;
    QTest::newRow("British English before Japanese")
            << QStringList{u"en-GB"_s, u"ja"_s} << u"en-GB"_s << u"Page"_s;
    QTest::newRow("Thai before English")
            << QStringList{u"th-TH"_s, u"en"_s} << u"th-TH"_s << u"หน้า"_s;
    // Only an empty list yields the built-in "en"; a list of unsupported locales yields its first
    // entry instead, as a later row shows.
    QTest::newRow("no locale") << QStringList() << u"en"_s << u"Page"_s;
    // The first locale that has strings wins over earlier ones without: de-AT is passed over and
    // ja-JP is taken with its region.
    QTest::newRow("German before Japanese: Japanese")
            << QStringList{u"de-AT"_s, u"ja-JP"_s} << u"ja-JP"_s << u"ページ"_s;
    // What QLocale::system().uiLanguages() reports for LANGUAGE=de:th (each language with its
    // likely script and region), and for LANGUAGE=fr_FR:ja.
    QTest::newRow("de:th") << QStringList{u"de"_s, u"de-Latn-DE"_s, u"de-DE"_s,
                                          u"th"_s, u"th-Thai-TH"_s, u"th-TH"_s}
                           << u"th"_s << u"หน้า"_s;
    QTest::newRow("fr_FR:ja") << QStringList{u"fr-FR"_s, u"fr-Latn-FR"_s, u"fr"_s,
                                             u"ja"_s,    u"ja-Jpan-JP"_s, u"ja-JP"_s}
                              << u"ja"_s << u"ページ"_s;
    QTest::newRow("none with strings: the first, in English")
            << QStringList{u"de-AT"_s, u"fr"_s} << u"de-AT"_s << u"Page"_s;
    // An empty name is passed over like any other locale without strings, as long as a later one
    // has them.
    QTest::newRow("empty language") << QStringList{QString(), u"ja"_s} << u"ja"_s << u"ページ"_s;
}

void TestL10n::applicationLocale()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, locale);
    QFETCH(QString, page);
    // The free function and an L10n made from the same list must settle on the same locale.
    QCOMPARE(resolveApplicationLocale(preferred), locale);
    L10n l10n(preferred);
    QCOMPARE(l10n.localeName(), locale);
    QCOMPARE(l10n.page(), page);
}

// A system without any locale setting reports the POSIX locale: that is no preferred locale.
void TestL10n::posixLocaleIsNoPreference()
{
    // "C" is dropped, which leaves an empty list, and an empty list resolves to "en". If "C"
    // stayed, it would be the first entry without strings and become the locale's name.
    QCOMPARE(devicePreferredLocales({u"C"_s}), QStringList());
    QCOMPARE(resolveApplicationLocale(devicePreferredLocales({u"C"_s})), u"en"_s);
    // Real locales pass through complete and in order. The parentheses around the expected list
    // are needed because the preprocessor would otherwise split the macro's arguments at the
    // commas inside the braces.
    QCOMPARE(devicePreferredLocales({u"ja-JP"_s, u"ja-Jpan-JP"_s, u"ja"_s}),
             (QStringList{u"ja-JP"_s, u"ja-Jpan-JP"_s, u"ja"_s}));
}

void TestL10n::changingLocaleNotifiesOnce()
{
    L10n l10n({u"en-US"_s});
    QSignalSpy changed(&l10n, &L10n::localeChanged);
    // The list is new but still resolves to en-US, its first entry with strings, so no signal is
    // due. What counts is the resolved locale, not the list.
    l10n.setPreferredLocales({u"en-US"_s, u"th"_s});
    QCOMPARE(changed.count(), 0);
    l10n.setPreferredLocales({u"th-TH"_s});
    // The spy's count adds up over the whole test: 0 after the first call, 1 after the second. It
    // is read without waiting, so the signal has to be emitted within setPreferredLocales.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(l10n.cancel(), u"ยกเลิก"_s);
}

void TestL10n::commonTexts()
{
    L10n l10n({u"ja-JP"_s});
    // The open-failure dialog in Japanese: English title and button, Japanese body.
    QCOMPARE(l10n.openFailed(), u"Open Failed :("_s);
    QCOMPARE(l10n.ok(), u"Ok"_s);
    QCOMPARE(l10n.errorOpeningPdf(), u"他のファイルを開いてみてください。"_s);
    QCOMPARE(l10n.title(), u"Sorin"_s);
    QCOMPARE(l10n.headlineTop() + l10n.headlineBottom(), u"ソリン\nTravine\n\n\n"_s);
    // These constants are read from the class without an L10n object, so the locale plays no part
    // in them.
    QCOMPARE(CommonTexts::unsupportedOperationPrefix, u"Unsupported operation ");
    QCOMPARE(CommonTexts::pdfExtension, u"pdf");
    QCOMPARE(CommonTexts::pageRangeHintPrefix, u"1 ~ ");
}

// QML reads the strings through the L10n singleton of its own engine.
void TestL10n::qmlSeesTheEnginesStrings()
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    // Works on the L10n that belongs to this engine, the same one the QML below reads, and sets it
    // before the component is created so that the first evaluation is already Japanese.
    L10n::of(&engine)->setPreferredLocales({u"ja-JP"_s});
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Sorin\n"
                      "QtObject { property string text: L10n.firstPage + L10n.openFailed;"
                      " property string locale: L10n.localeName }",
                      QUrl(u"qrc:/tst_l10n/Strings.qml"_s));
    // create() hands the object to the caller. Being declared after the engine, the pointer is
    // destroyed first, so the object never outlives its engine.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("text").toString(), u"最初Open Failed :("_s);

    // The object is not made again: its bindings must follow the change by themselves. Only the
    // firstPage half of the text changes, since openFailed reads the same in both languages.
    L10n::of(&engine)->setPreferredLocales({u"en"_s});
    QCOMPARE(object->property("text").toString(), u"First PageOpen Failed :("_s);
    QCOMPARE(object->property("locale").toString(), u"en"_s);
}

void TestL10n::installLocalizationSetsEngineAndQtTranslations()
{
    // The untranslated text, taken before anything is installed, is the reference for the checks
    // below. The Japanese check needs Qt's own translation files to be present in its translations
    // directory.
    const QString qtCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    {
        // The engine lives in a block of its own so that it is destroyed before the last check.
        QQmlEngine engine;
        QCOMPARE(installLocalization(engine, {u"ja-JP"_s, u"en"_s}), u"ja-JP"_s);
        QCOMPARE(engine.uiLanguage(), u"ja-JP"_s);
        QCOMPARE(L10n::of(&engine)->go(), u"飛ぶ"_s);
        // Qt's own controls speak Japanese too.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != qtCancel);

        // A second locale replaces the first one's translations.
        QCOMPARE(L10n::of(&engine)->installQtTranslations(
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                 (QStringList{u"qtbase"_s, u"qtdeclarative"_s}));
        L10n::of(&engine)->setPreferredLocales({u"en"_s});
        L10n::of(&engine)->installQtTranslations(
                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        // Back to the reference text: the Japanese translations must be gone, not merely covered
        // by others.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }
    // Translations are installed for the whole application, so this shows that none outlive the
    // engine they were installed for.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
}

void TestL10n::localeWithoutQtTranslationsInstallsNone()
{
    QQmlEngine engine;
    // Thai has strings in this program but gets no Qt translations. The locale is still accepted
    // and becomes the engine's language; only the list of installed translations is empty.
    QCOMPARE(installLocalization(engine, {u"th-TH"_s}), u"th-TH"_s);
    QCOMPARE(engine.uiLanguage(), u"th-TH"_s);
    QCOMPARE(L10n::of(&engine)->installQtTranslations(
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
             QStringList());
    QCOMPARE(L10n::of(&engine)->page(), u"หน้า"_s);
}

// Runs the tests under a QCoreApplication, which is enough for the engine and the translations and
// needs no display.
QTEST_GUILESS_MAIN(TestL10n)
#include "tst_l10n.moc"
