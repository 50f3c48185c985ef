// SPDX-License-Identifier: AGPL-3.0-or-later
// The navigation bar's state: what each build shows for the window width and the published reader
// state, what submitting the go-to-page text decides, and how long typed text lives.

#include "app/fake_platform.h"
#include "l10n/l10n.h"
#include "platform/platform_services.h"
#include "providers/pdf_state_provider.h"
#include "widgets/navigation/navigation_bar_state.h"
#include "widgets/navigation/page_digits_validator.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

/// One bar made by QML in an engine with English strings, a light platform appearance and the
/// reader state at `current` of `total`.
struct Bar
{
    QQmlEngine engine;
    testing::FixedAppearance *appearance = nullptr;
    std::unique_ptr<NavigationBarState> state;

    Bar(qreal windowWidth, qint64 current, qint64 total)
    {
        auto *services = new PlatformServices(nullptr);
        appearance = new testing::FixedAppearance(false);
        services->setAppearance(appearance);
        PlatformServices::install(&engine, services);
        L10n::of(&engine)->setPreferredLocales({u"en"_s});
        notifier()->setTotalPage(total);
        notifier()->setCurrentPage(current);

        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Sorin\nNavigationBarState { windowWidth: "
                                  + QByteArray::number(windowWidth) + " }",
                          QUrl(u"qrc:/tst_navigation_bar_state/Bar.qml"_s));
        state.reset(qobject_cast<NavigationBarState *>(component.create()));
        if (!state)
            qWarning() << component.errorString();
    }

    PdfStateProvider *notifier() { return PdfStateProvider::of(&engine); }

    /// Runs `publish` and waits for the bar's rebuild that follows it.
    bool rebuildAfter(const std::function<void()> &publish)
    {
        QSignalSpy rebuilt(state.get(), &NavigationBarState::rebuilt);
        publish();
        return rebuilt.count() > 0 || rebuilt.wait();
    }
};

/// What a submission asked for, in the order it asked.
QStringList submitEvents(PageEntry *entry)
{
    QStringList events;
    QObject context;
    QObject::connect(entry, &PageEntry::goToPage, &context,
                     [&events](const QString &page) { events << u"go to "_s + page; });
    QObject::connect(entry, &PageEntry::closeRequested, &context,
                     [&events] { events << u"close"_s; });
    QObject::connect(entry, &PageEntry::invalidPage, &context,
                     [&events] { events << u"invalid"_s; });
    entry->submit();
    return events;
}

} // namespace

class TestNavigationBarState : public QObject
{
    Q_OBJECT

    enum RebuildCause { SamePageAgain, Zoom, PageWidth, WindowResized, Language, Appearance };

private Q_SLOTS:
    void build_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<bool>("sideLabels");

        QTest::newRow("500") << 500.0 << 3LL << 10LL << u"Page 3 - 4 / 10"_s << true;
        QTest::newRow("380: no word, one space first")
                << 380.0 << 3LL << 10LL << u" 3 - 4 / 10"_s << true;
        QTest::newRow("340: icons only") << 340.0 << 3LL << 10LL << u" 3 - 4 / 10"_s << false;
        QTest::newRow("341: labels") << 341.0 << 3LL << 10LL << u" 3 - 4 / 10"_s << true;
        QTest::newRow("400: no word") << 400.0 << 7LL << 7LL << u" 7 - 7 / 7"_s << true;
        QTest::newRow("401: word") << 401.0 << 7LL << 7LL << u"Page 7 - 7 / 7"_s << true;
        QTest::newRow("current is total")
                << 500.0 << 10LL << 10LL << u"Page 10 - 10 / 10"_s << true;
        QTest::newRow("one page") << 500.0 << 1LL << 1LL << u"Page 1 - 1 / 1"_s << true;
        QTest::newRow("current beyond total")
                << 500.0 << 12LL << 10LL << u"Page 12 - 10 / 10"_s << true;
    }

    void build()
    {
        QFETCH(qreal, width);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(QString, indicator);
        QFETCH(bool, sideLabels);

        Bar bar(width, current, total);
        QVERIFY(bar.state);
        QCOMPARE(bar.state->currentPage(), current);
        QCOMPARE(bar.state->totalPages(), total);
        QCOMPARE(bar.state->indicatorText(), indicator);
        QCOMPARE(bar.state->lastPageLabel(), sideLabels ? u"Last Page"_s : QString());
        QCOMPARE(bar.state->firstPageLabel(), sideLabels ? u"First Page"_s : QString());
        QCOMPARE(bar.state->pageEntry()->hint(), u"1 ~ "_s + QString::number(total));
        QCOMPARE(bar.state->pageEntry()->text(), QString());
    }

    // The bar follows the record, the width and the language without being made again.
    void followsWhatItShows()
    {
        Bar bar(500, 1, 1);
        QVERIFY(bar.state);
        QVERIFY(bar.rebuildAfter([&] { bar.notifier()->setTotalPage(10); }));
        QCOMPARE(bar.state->indicatorText(), u"Page 1 - 2 / 10"_s);
        QVERIFY(bar.rebuildAfter([&] { bar.notifier()->setCurrentPage(4); }));
        QCOMPARE(bar.state->indicatorText(), u"Page 4 - 5 / 10"_s);

        bar.state->setWindowWidth(340);
        QCOMPARE(bar.state->indicatorText(), u" 4 - 5 / 10"_s);
        QCOMPARE(bar.state->lastPageLabel(), QString());
        // What a screen reader says keeps the word that a narrow window leaves out.
        QCOMPARE(bar.state->pagesName(), u"Page 4 - 5 / 10"_s);

        bar.state->setWindowWidth(800);
        L10n::of(&bar.engine)->setPreferredLocales({u"ja"_s});
        QCOMPARE(bar.state->indicatorText(), u"ページ 4 - 5 / 10"_s);
        QCOMPARE(bar.state->pagesName(), u"ページ 4 - 5 / 10"_s);
        QCOMPARE(bar.state->lastPageLabel(), u"最後"_s);
        QCOMPARE(bar.state->firstPageLabel(), u"最初"_s);
    }

    // The Cancel colour follows the platform's appearance, not the theme.
    void cancelColourFollowsPlatform()
    {
        Bar bar(500, 1, 1);
        QVERIFY(bar.state);
        QCOMPARE(bar.state->cancelColor().rgba(), 0xD8F9F0F0u);
        bar.appearance->setDark(true);
        QCOMPARE(bar.state->cancelColor().rgba(), 0xFFD2B0B0u);
        QCOMPARE(bar.state->indicatorColor().rgba(), 0xBEFFFFFFu);
    }

    void submit_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");

        const QStringList invalid{u"invalid"_s};
        const qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("1 of 1") << 1LL << u"1"_s << QStringList{u"go to 1"_s, u"close"_s};
        QTest::newRow("01 of 1") << 1LL << u"01"_s << QStringList{u"go to 1"_s, u"close"_s};
        QTest::newRow("001 of 1") << 1LL << u"001"_s << QStringList{u"go to 1"_s, u"close"_s};
        QTest::newRow("2 of 1") << 1LL << u"2"_s << invalid;
        QTest::newRow("0") << 10LL << u"0"_s << invalid;
        QTest::newRow("empty") << 10LL << QString() << invalid;
        QTest::newRow("the last page") << 10LL << u"10"_s << QStringList{u"go to 10"_s, u"close"_s};
        QTest::newRow("007 is 7") << 10LL << u"007"_s << QStringList{u"go to 7"_s, u"close"_s};
        QTest::newRow("beyond 64 bits") << largest << u"99999999999999999999999"_s << invalid;
        QTest::newRow("largest 64-bit page arrives exact")
                << largest << u"9223372036854775807"_s
                << QStringList{u"go to 9223372036854775807"_s, u"close"_s};
    }

    // Submitting moves the reader first and closes the dialog after; a refused text stays as typed.
    void submit()
    {
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QFETCH(QStringList, events);

        PageEntry entry(total);
        entry.setText(text);
        QCOMPARE(submitEvents(&entry), events);
        QCOMPARE(entry.text(), text);
    }

    void digitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");

        QTest::newRow("digits untouched") << u"123"_s << 3 << u"123"_s << 3;
        QTest::newRow("letter typed in the middle") << u"12a3"_s << 3 << u"123"_s << 2;
        QTest::newRow("pasted with spaces and signs") << u" -4 5\n"_s << 6 << u"45"_s << 2;
        QTest::newRow("other scripts' digits") << u"１２3"_s << 2 << u"3"_s << 0;
        QTest::newRow("nothing left") << u"abc"_s << 3 << QString() << 0;
    }

    // Whatever reaches the field, typed or pasted, keeps only 0 to 9 and is acceptable, so that
    // Enter always submits (also an empty field, which submitting refuses).
    void digitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(int, cursor);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);

        PageDigitsValidator validator;
        QString input = typed;
        int pos = cursor;
        QCOMPARE(validator.validate(input, pos), QValidator::Acceptable);
        QCOMPARE(input, kept);
        QCOMPARE(pos, keptCursor);

        PageEntry entry(10);
        entry.setText(typed);
        QCOMPARE(entry.text(), kept);
    }

    // Cancel keeps the text for the next opening while the bar is not rebuilt.
    void textSurvivesReopening()
    {
        Bar bar(500, 1, 10);
        QVERIFY(bar.state);
        PageEntry *entry = bar.state->openDialog();
        QCOMPARE(bar.state->openEntry(), entry);
        entry->setText(u"42"_s);
        bar.state->dialogClosed();
        QCOMPARE(bar.state->openEntry(), nullptr);

        QCOMPARE(bar.state->openDialog(), entry);
        QCOMPARE(entry->text(), u"42"_s);
    }

    void rebuildStartsEmpty_data()
    {
        QTest::addColumn<int>("cause");
        QTest::newRow("same page published again") << int(SamePageAgain);
        QTest::newRow("zoom published") << int(Zoom);
        QTest::newRow("page width published") << int(PageWidth);
        QTest::newRow("window resized") << int(WindowResized);
        QTest::newRow("language changed") << int(Language);
        QTest::newRow("appearance changed") << int(Appearance);
    }

    // Every rebuild of the bar, whatever caused it, makes the next opening start empty, and the
    // entry nobody holds any more goes away.
    void rebuildStartsEmpty()
    {
        QFETCH(int, cause);

        Bar bar(500, 1, 10);
        QVERIFY(bar.state);
        QPointer<PageEntry> typed = bar.state->openDialog();
        typed->setText(u"42"_s);
        bar.state->dialogClosed();

        QVERIFY(bar.rebuildAfter([&] {
            switch (cause) {
            case SamePageAgain:
                bar.notifier()->setCurrentPage(1);
                break;
            case Zoom:
                bar.notifier()->setIsZooming(true);
                break;
            case PageWidth:
                bar.notifier()->setScaledPageWidth(300);
                break;
            case WindowResized:
                bar.state->setWindowWidth(640);
                break;
            case Language:
                L10n::of(&bar.engine)->setPreferredLocales({u"th"_s});
                break;
            case Appearance:
                bar.appearance->setDark(true);
                break;
            }
        }));
        PageEntry *next = bar.state->openDialog();
        QVERIFY(next != typed);
        QCOMPARE(next->text(), QString());
        QTRY_VERIFY(!typed);
    }

    // An open dialog keeps its own entry, with the page count it was opened with, through a
    // publication; the bar's next opening gets the new count.
    void openDialogKeepsItsEntry()
    {
        Bar bar(500, 1, 10);
        QVERIFY(bar.state);
        QPointer<PageEntry> open = bar.state->openDialog();
        open->setText(u"15"_s);

        QVERIFY(bar.rebuildAfter([&] { bar.notifier()->setTotalPage(20); }));
        QCOMPARE(bar.state->openEntry(), open.data());
        QCOMPARE(open->hint(), u"1 ~ 10"_s);
        QCOMPARE(submitEvents(open), QStringList{u"invalid"_s});
        QCOMPARE(open->text(), u"15"_s);
        QCOMPARE(bar.state->pageEntry()->hint(), u"1 ~ 20"_s);

        // Closing lets go of it: it is no longer the bar's, so nothing holds it.
        bar.state->dialogClosed();
        QTRY_VERIFY(!open);
        PageEntry *reopened = bar.state->openDialog();
        QCOMPARE(reopened->hint(), u"1 ~ 20"_s);
        QCOMPARE(reopened->text(), QString());
        QCOMPARE(submitEvents(reopened), QStringList{u"invalid"_s});
        reopened->setText(u"15"_s);
        QCOMPARE(submitEvents(reopened), (QStringList{u"go to 15"_s, u"close"_s}));
    }
};

QTEST_MAIN(TestNavigationBarState)
#include "tst_navigation_bar_state.moc"
