// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/fake_platform.h"
#include "platform/platform_services.h"
#include "themes/dark.h"
#include "themes/light.h"
#include "themes/theme.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

/// An engine whose appearance is set by hand.
struct Fixture
{
    // The appearance goes into the services and the services onto the engine before the theme is
    // asked for, so the theme starts in the chosen mode. colours() relies on this: it reads the
    // dark colours straight after construction, with no fade to wait for.
    explicit Fixture(bool dark)
    {
        auto *services = new PlatformServices(nullptr);
        // Kept as a member so that a test can call setDark() or setReducedMotion() later and watch
        // the theme react.
        appearance = new testing::FixedAppearance(dark);
        services->setAppearance(appearance);
        PlatformServices::install(&engine, services);
        theme = Theme::of(&engine);
    }

    // The engine is held by value and lives as long as the fixture. The other two members are
    // plain pointers that the constructor body fills in, and the fixture itself deletes neither.
    QQmlEngine engine;
    testing::FixedAppearance *appearance;
    Theme *theme;
};

// Looks the colour up by property name, which lets one table row drive the check. A name that the
// theme lacks yields an invalid QColor, which reads as opaque black (0xFF000000), so such a row
// fails in at least one of the two themes.
QColor colorProperty(const Theme &theme, const QString &role)
{
    return theme.property(role.toUtf8().constData()).value<QColor>();
}

// Both ends count, and they may come in either order: a fade from 0x2D down to 0x21 passes a =
// 0x2D and b = 0x21.
bool isBetween(int value, int a, int b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

/// True when `c` lies on the way from `from` to `to`, channel by channel, and is neither end.
bool isStrictlyBetween(const QColor &c, const QColor &from, const QColor &to)
{
    // The strictness comes from the two inequality tests on the whole colour, not from the
    // channels. A channel that is equal at both ends, such as alpha 0xFF in the card colours, has
    // to pass while the others move.
    return c != from && c != to && isBetween(c.red(), from.red(), to.red())
           && isBetween(c.green(), from.green(), to.green())
           && isBetween(c.blue(), from.blue(), to.blue())
           && isBetween(c.alpha(), from.alpha(), to.alpha());
}

// The expected start of the family list, in order. The real list goes on after these five, so
// tests compare only this many leading entries with it.
const QStringList familyFList = {u"Sukhumvit Set"_s, u"Noto Thai"_s, u"Droid Sans Thai"_s,
                                 u"Google product sans"_s, u"Roboto"_s};

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. The tests that need a theme
// build their own Fixture, so no appearance or half-run fade carries over from one row or test to
// the next.
class TestThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data();
    void colours();
    void textStyles_data();
    void textStyles();
    void themesAreValuesWithTheirBase();
    void fontFamilyFKeepsItsOrderAndRendersThaiAndJapanese();
    void blendIsLinear();
    void appearanceSwitchesTheThemeWithAFade();
    void switchDuringAFadeGoesOnFromWhatIsShown();
    void reducedMotionSwitchesWithoutTheFade();
    void replacedAppearanceIsFollowed();
    void qmlReadsTheEnginesTheme();
    void dialogWidth_data();
    void dialogWidth();
    void barElevation_data();
    void barElevation();
};

void TestThemes::colours_data()
{
    // Column names and types must match the QFETCH calls in colours(), and the order here is the
    // order in which a row streams its values.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QRgb>("light");
    QTest::addColumn<QRgb>("dark");
    // Passing the colours through QRgb parameters gives every value the column's type. A literal
    // such as 0x00000000 is an int by itself and would not match a QRgb column if streamed
    // directly.
    const auto row = [](const char *role, QRgb light, QRgb dark) {
        QTest::newRow(role) << QString::fromLatin1(role) << light << dark;
    };
    row("schemePrimary", 0xFF2D4356, 0xFF212529);
    row("schemeOnPrimary", 0xFFFFFFFF, 0xFFFFFFFF);
    row("schemeSecondary", 0xFF435B66, 0xFF32383E);
    row("schemeOnSecondary", 0xFFFFFFFF, 0xFFFFFFFF);
    row("schemeError", 0xFFA76F6F, 0xFFA76F6F);
    row("schemeOnError", 0xFF2D4356, 0xFF212529);
    row("schemeBackground", 0xFF2D4356, 0xFF212529);
    row("schemeOnBackground", 0xFFFFFFFF, 0xFFFFFFFF);
    row("schemeSurface", 0xFF2D4356, 0xFF212529);
    row("schemeOnSurface", 0xFFFFFFFF, 0xFFFFFFFF);
    row("primaryColor", 0xFFA76F6F, 0xFFA76F6F);
    row("accent", 0xFF2D4356, 0xFF212529);
    row("appBarBackground", 0xFF2D4356, 0xFF212529);
    row("appBarForeground", 0xFFFFFFFF, 0xFFFFFFFF);
    row("cardColor", 0xFF2D4356, 0xFF212529);
    row("elevatedButtonBackground", 0xFF2D4356, 0xFF212529);
    row("elevatedButtonPressed", 0xFF435B66, 0xFF32383E);
    row("elevatedButtonForeground", 0xFFFFFFFF, 0xFFFFFFFF);
    // The two values differ in alpha only: a solid black shadow in light, a fully transparent one
    // in dark. A comparison that left alpha out would see no difference.
    row("elevatedButtonShadow", 0xFF000000, 0x00000000);
    row("textButtonBackground", 0xFF435B66, 0xFF32383E);
    row("textButtonForeground", 0xFFFFFFFF, 0xFFFFFFFF);
    row("inputFillColor", 0xFFFFFFFF, 0xFFFFFFFF);
    row("inputLabelColor", 0xFFFFFFFF, 0xFFFFFFFF);
    row("titleLargeColor", 0xFFFFFFFF, 0xFFFFFFFF);
    row("titleMediumColor", 0xFFFFFFFF, 0xFFFFFFFF);
    row("bodyLargeColor", 0xFFFFFFFF, 0xFFFFFFFF);
    row("bodyMediumColor", 0xFFFFFFFF, 0xFFFFFFFF);
    // The light label-large style sets no colour and takes the scheme's on-surface colour.
    row("labelLargeColor", 0xFFFFFFFF, 0xFFFFFFFF);
    // The same in both themes.
    row("dialogBarrier", 0x8A000000, 0x8A000000);
    row("messageBarBackground", 0xFF323232, 0xFF323232);
    row("messageBarForeground", 0xFFFFFFFF, 0xFFFFFFFF);
}

// What screens read by role, in both themes, exactly (alpha included).
void TestThemes::colours()
{
    QFETCH(QString, role);
    QFETCH(QRgb, light);
    QFETCH(QRgb, dark);
    // Each fixture has its own engine and so its own theme, which lets a light and a dark theme
    // exist side by side in one run.
    Fixture lightFixture(false);
    Fixture darkFixture(true);
    QCOMPARE(colorProperty(*lightFixture.theme, role).rgba(), light);
    QCOMPARE(colorProperty(*darkFixture.theme, role).rgba(), dark);
}

void TestThemes::textStyles_data()
{
    // The familyF column says whether the style should start with the F list. Title-large is the
    // style that does not, in both themes.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("familyF");
    QTest::newRow("light title-large") << false << u"titleLarge"_s << 64 << 400 << false;
    QTest::newRow("dark title-large") << true << u"titleLarge"_s << 64 << 400 << false;
    QTest::newRow("light title-medium") << false << u"titleMedium"_s << 16 << 400 << true;
    QTest::newRow("light body-large") << false << u"bodyLarge"_s << 21 << 400 << true;
    // The dark table leaves this size unset, as themesAreValuesWithTheirBase() checks, so the 16
    // is filled in by the theme; the light table gives 21.
    QTest::newRow("dark body-large takes the default size")
            << true << u"bodyLarge"_s << 16 << 400 << true;
    QTest::newRow("light body-medium") << false << u"bodyMedium"_s << 14 << 400 << true;
    QTest::newRow("dark body-medium") << true << u"bodyMedium"_s << 14 << 400 << true;
    QTest::newRow("light label-large") << false << u"labelLarge"_s << 14 << 500 << true;
    QTest::newRow("dark label-large") << true << u"labelLarge"_s << 14 << 500 << true;
    QTest::newRow("top-bar title") << false << u"appBarTitleFont"_s << 20 << 500 << true;
    QTest::newRow("input label") << true << u"inputLabelFont"_s << 16 << 400 << true;
}

void TestThemes::textStyles()
{
    QFETCH(bool, dark);
    QFETCH(QString, style);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QFETCH(bool, familyF);
    Fixture fixture(dark);
    const QFont font = fixture.theme->property(style.toUtf8().constData()).value<QFont>();
    QCOMPARE(font.pixelSize(), pixelSize);
    // QFont weights use the 100 to 900 scale, where 400 is normal and 500 is medium.
    QCOMPARE(font.weight(), weight);
    // Only the leading entries are compared, since further fallback families follow them. For a
    // style without F it is enough that the first family of F is absent.
    if (familyF)
        QCOMPARE(font.families().mid(0, familyFList.size()), familyFList);
    else
        QVERIFY(!font.families().contains(u"Sukhumvit Set"_s));
    // A QFont carries no line height, so the theme offers it as a separate value. It is the same
    // in both themes and is checked again on every row.
    QCOMPARE(fixture.theme->bodyMediumLineHeight(), 1.8);
}

void TestThemes::themesAreValuesWithTheirBase()
{
    // Two separate calls must give equal results, so themes compare by content. Other tests depend
    // on that when they compare current() with a freshly built theme.
    QCOMPARE(getLightTheme(), getLightTheme());
    QCOMPARE(getDarkTheme(), getDarkTheme());
    // Guards the two checks above, which an equality that held for any pair would also pass.
    QVERIFY(!(getLightTheme() == getDarkTheme()));

    const AppTheme light = getLightTheme();
    const AppTheme dark = getDarkTheme();
    // The dark theme declares light brightness but keeps Material's dark base for the rest.
    QCOMPARE(light.colorScheme.dark, false);
    // Three notions of dark are kept apart: the brightness that the colour scheme declares, the
    // Material base, and the user's choice. In the dark theme they are false, true and true, and
    // the fixture below reads the same three through Theme.
    QCOMPARE(dark.colorScheme.dark, false);
    QCOMPARE(light.materialDark, false);
    QCOMPARE(dark.materialDark, true);
    QVERIFY(light.material3 && dark.material3);
    Fixture darkFixture(true);
    QCOMPARE(darkFixture.theme->brightnessIsDark(), false);
    QCOMPARE(darkFixture.theme->materialDark(), true);
    QCOMPARE(darkFixture.theme->isDark(), true);

    // Only what the tables set is set.
    QCOMPARE(light.textStyles.labelLarge.color, std::nullopt);
    // Both themes show white label-large text, but dark sets it explicitly while light leaves it
    // empty and inherits it. The resolved colours alone would not reveal the difference.
    QCOMPARE(dark.textStyles.labelLarge.color, QColor::fromRgba(0xFFFFFFFF));
    QCOMPARE(dark.textStyles.bodyLarge.pixelSize, std::nullopt);
    QVERIFY(light.textStyles.titleLarge.families.isEmpty());
    QCOMPARE(light.inputDecoration.filled, false);

    // A pressed elevated button changes colour; no other state does.
    QCOMPARE(light.elevatedButton.backgroundFor(true).rgba(), 0xFF435B66u);
    QCOMPARE(light.elevatedButton.backgroundFor(false).rgba(), 0xFF2D4356u);
}

// Thai and Japanese texts in the styles with F are drawn from the F list in its order: Roboto for
// Latin letters (the first of F installed here), Noto's Thai and Japanese families for the rest,
// with no missing glyph.
void TestThemes::fontFamilyFKeepsItsOrderAndRendersThaiAndJapanese()
{
    QCOMPARE(fontFamilyF().mid(0, 5), familyFList);
    // The inner parentheses are needed: braces do not protect a comma from the preprocessor, which
    // would otherwise split the list into two macro arguments.
    QCOMPARE(fontFamilyF().mid(5), (QStringList{u"Noto Sans Thai"_s, u"Noto Sans CJK JP"_s}));

    Fixture fixture(false);
    const QFont font = fixture.theme->bodyMedium();
    // Each text is paired with the family that should end up drawing it. The result depends on the
    // fonts installed where the test runs.
    const QList<std::pair<QString, QString>> cases = {
            {u"หน้าสุดท้าย"_s, u"Noto Sans Thai"_s},
            {u"ページ"_s, u"Noto Sans CJK JP"_s},
            {u"Page"_s, u"Roboto"_s},
    };
    for (const auto &[text, family] : cases) {
        QTextLayout layout(text, font);
        // A line can only be created between beginLayout() and endLayout(), and the glyph runs are
        // read once the layout is complete.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Without this check an empty result would skip the loop below and pass.
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            // The raw font is the one picked after fallback, not the one requested. Every run has
            // to match, so a text split between two families fails as well.
            QCOMPARE(run.rawFont().familyName(), family);
            // Glyph index 0 is a font's placeholder for a character that it does not contain.
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(text));
        }
    }
}

void TestThemes::blendIsLinear()
{
    const AppTheme light = getLightTheme();
    const AppTheme dark = getDarkTheme();
    // At 1.0 the whole theme equals the target. At 0.0 only a colour is compared, because the
    // values that are not colours have already switched to the target's.
    QCOMPARE(blendThemes(light, dark, 1.0), dark);
    QCOMPARE(blendThemes(light, dark, 0.0).cardColor, light.cardColor);

    const AppTheme half = blendThemes(light, dark, 0.5);
    // FF2D4356 half way to FF212529.
    QCOMPARE(half.cardColor.red(), 0x27);
    // Green goes from 0x43 (67) to 0x25 (37), so half way is 52, or 0x34. Red is just as even: 45
    // and 33 give 39, or 0x27.
    QCOMPARE(half.cardColor.green(), 0x34);
    // Blue runs from 86 to 41 and its middle is 63.5, so either rounding is accepted. The shadow's
    // alpha, half way from 255 to 0, is 127.5 and gets the same tolerance.
    QVERIFY(std::abs(half.cardColor.blue() - 0x3F) <= 1);
    // Opaque black half way to transparent.
    QVERIFY(std::abs(half.elevatedButton.shadow.alpha() - 0x80) <= 1);
    // Everything that is not a colour is already the target's.
    QCOMPARE(half.materialDark, true);
    QCOMPARE(half.textStyles.bodyLarge.pixelSize, std::nullopt);
}

void TestThemes::appearanceSwitchesTheThemeWithAFade()
{
    Fixture fixture(false);
    Theme &theme = *fixture.theme;
    const QColor light = QColor::fromRgba(0xFF2D4356);
    const QColor dark = QColor::fromRgba(0xFF212529);
    QCOMPARE(theme.cardColor(), light);
    QVERIFY(!theme.isFading());

    QList<QColor> shown;
    // Records the card colour at every change signal, so that the path of the fade can be examined
    // after it has ended.
    connect(&theme, &Theme::themeChanged, this, [&] { shown.append(theme.cardColor()); });
    fixture.appearance->setDark(true);
    // The choice and the base theme switch at once; the colours fade.
    QCOMPARE(theme.isDark(), true);
    QCOMPARE(theme.materialDark(), true);
    QVERIFY(theme.isFading());
    // No event loop has run since the switch, so the fade has not moved yet and the first colour
    // is still the old one.
    QCOMPARE(theme.cardColor(), light);

    // QTRY_VERIFY runs the event loop while it waits, which is what lets the fade advance.
    QTRY_VERIFY(!theme.isFading());
    QCOMPARE(theme.current(), getDarkTheme());
    QCOMPARE(theme.cardColor(), dark);
    QCOMPARE(theme.elevatedButtonShadow().rgba(), 0x00000000u);
    // At least one recorded colour must lie between the ends. A theme that jumped straight to dark
    // would satisfy all the checks above this one on the final state.
    QVERIFY(std::any_of(shown.cbegin(), shown.cend(),
                        [&](const QColor &c) { return isStrictlyBetween(c, light, dark); }));

    fixture.appearance->setDark(false);
    QTRY_VERIFY(!theme.isFading());
    QCOMPARE(theme.current(), getLightTheme());
}

void TestThemes::switchDuringAFadeGoesOnFromWhatIsShown()
{
    Fixture fixture(false);
    Theme &theme = *fixture.theme;
    const QColor light = QColor::fromRgba(0xFF2D4356);
    const QColor dark = QColor::fromRgba(0xFF212529);
    fixture.appearance->setDark(true);
    // Waits for a moment inside the fade, when the card is neither light nor dark, so that the
    // switch back really interrupts it.
    QTRY_VERIFY(isStrictlyBetween(theme.cardColor(), light, dark));

    // Must be read before the next setDark(), with no event loop in between, or the fade could
    // move on and the comparison would mean nothing.
    const QColor shownWhenSwitched = theme.cardColor();
    fixture.appearance->setDark(false);
    // The new fade starts from the blended colour on screen. Starting from the full dark theme
    // instead would show as a jump.
    QCOMPARE(theme.cardColor(), shownWhenSwitched);
    QCOMPARE(theme.isDark(), false);
    QTRY_VERIFY(!theme.isFading());
    QCOMPARE(theme.current(), getLightTheme());
}

// While the user asks for reduced motion, the theme switches in one step; asked no longer, the
// next switch fades again.
void TestThemes::reducedMotionSwitchesWithoutTheFade()
{
    Fixture fixture(false);
    Theme &theme = *fixture.theme;
    QSignalSpy changed(&theme, &Theme::themeChanged);
    // Set before the switch, because it has to be in force when the theme decides whether to fade.
    fixture.appearance->setReducedMotion(true);
    fixture.appearance->setDark(true);
    QVERIFY(!theme.isFading());
    QCOMPARE(theme.current(), getDarkTheme());
    // One signal for the whole switch: changing the motion setting emits none, and there are no
    // intermediate steps.
    QCOMPARE(changed.count(), 1);

    fixture.appearance->setReducedMotion(false);
    fixture.appearance->setDark(false);
    QVERIFY(theme.isFading());
    QTRY_COMPARE(theme.current(), getLightTheme());
}

void TestThemes::replacedAppearanceIsFollowed()
{
    Fixture fixture(false);
    // The theme already exists here, so it has to notice that the appearance object was exchanged,
    // not just that a value changed. The fixture's own pointer still names the first object.
    PlatformServices::of(&fixture.engine)->setAppearance(new testing::FixedAppearance(true));
    QCOMPARE(fixture.theme->isDark(), true);
    QTRY_COMPARE(fixture.theme->current(), getDarkTheme());
}

void TestThemes::qmlReadsTheEnginesTheme()
{
    Fixture fixture(true);
    // The path must be known to the engine before the component is built, or the import of Sorin
    // in its source may not resolve.
    fixture.engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&fixture.engine);
    component.setData("import QtQuick\nimport Sorin\n"
                      "QtObject { property color card: Theme.cardColor;"
                      " property bool base: Theme.materialDark;"
                      " property int size: Theme.bodyLarge.pixelSize;"
                      " property font body: Theme.bodyMedium }",
                      QUrl(u"qrc:/tst_themes/Themed.qml"_s));
    // The caller owns what create() returns. It is declared after the fixture, so it is destroyed
    // before the engine it depends on. A null result means the source failed to load, and the
    // error text is reported.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("card").value<QColor>().rgba(), 0xFF212529u);
    QCOMPARE(object->property("base").toBool(), true);
    QCOMPARE(object->property("size").toInt(), 16);
    // The fallback families reach QML's font values.
    QCOMPARE(object->property("body").value<QFont>().families(), fontFamilyF());

    fixture.appearance->setDark(false);
    // The bindings for base and size have new values at once, since these do not fade. The colour
    // does, and is therefore polled.
    QCOMPARE(object->property("base").toBool(), false);
    QCOMPARE(object->property("size").toInt(), 21);
    QTRY_COMPARE(object->property("card").value<QColor>().rgba(), 0xFF2D4356u);
}

void TestThemes::dialogWidth_data()
{
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<double>("width");
    // 390 less 24 on each side is 342, which is below both limits, so the wide flag makes no
    // difference on a phone.
    QTest::newRow("phone") << 390.0 << false << 342.0;
    QTest::newRow("phone, wide") << 390.0 << true << 342.0;
    QTest::newRow("just at the largest") << 448.0 << false << 400.0;
    QTest::newRow("desktop") << 1280.0 << false << 400.0;
    QTest::newRow("desktop, wide") << 1280.0 << true << 560.0;
    // 40 - 48 would be -8; the width stops at 0 and never goes negative.
    QTest::newRow("narrower than both margins") << 40.0 << false << 0.0;
}

// Every dialog takes its width from one rule: the window less 24 on each side, at most 400 (560
// for a wide one).
void TestThemes::dialogWidth()
{
    QFETCH(double, windowWidth);
    QFETCH(bool, wide);
    QFETCH(double, width);
    QCOMPARE(Theme::dialogWidth(windowWidth, wide), width);
}

void TestThemes::barElevation_data()
{
    // The graphics API is handed over as a plain value, so every row can be checked without that
    // renderer running.
    QTest::addColumn<QSGRendererInterface::GraphicsApi>("api");
    QTest::addColumn<int>("elevation");
    QTest::newRow("software renderer: no shadow layers") << QSGRendererInterface::Software << 0;
    QTest::newRow("OpenGL") << QSGRendererInterface::OpenGL << 4;
    QTest::newRow("Vulkan") << QSGRendererInterface::Vulkan << 4;
    QTest::newRow("Metal") << QSGRendererInterface::Metal << 4;
}

// The bars cast Material's shadow where a graphics API draws it, and none under the software
// renderer, whose offscreen layers for it cost the reader's first frame most of its time.
void TestThemes::barElevation()
{
    QFETCH(QSGRendererInterface::GraphicsApi, api);
    QFETCH(int, elevation);
    QCOMPARE(Theme::barElevationFor(api), elevation);
}

// Supplies main() with an application object, which fonts need. The moc output is included below
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
