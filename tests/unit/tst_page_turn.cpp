// SPDX-License-Identifier: AGPL-3.0-or-later
// The one page-turn rule: where a turn lands from each page, ends included, in the single-page
// strip and in the spread layout; and the reader screen's wheel and keys, which must turn exactly
// as the rule says, row by row, and not at all while a dialog is open.

#include "providers/pdf_state_provider.h"
#include "screens/pdf_view_state.h"
#include "widgets/dialogs/open_dialogs.h"
#include "widgets/navigation/navigation_rules.h"
#include "widgets/paging/page_turn.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

Q_DECLARE_METATYPE(sorin::PageTurn)

namespace {

constexpr double kWindowWidth = 1200;
constexpr double kWindowHeight = 800;
constexpr double kPageWidth = 500;

/// A reader screen's state made by QML, on page `current` of `total`, with the page list stepping
/// `unit` pixels per page.
struct Screen
{
    QQmlEngine engine;
    std::unique_ptr<PdfViewState> state;

    Screen(bool spread, qint64 current, qint64 total, double unit)
    {
        PdfStateProvider *provider = PdfStateProvider::of(&engine);
        provider->setTotalPage(total);
        provider->setCurrentPage(current);
        provider->setScaledPageWidth(kPageWidth);
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import Sorin\nPdfViewState { windowWidth: "
                                  + QByteArray::number(kWindowWidth)
                                  + "; windowHeight: " + QByteArray::number(kWindowHeight)
                                  + "; itemExtent: " + QByteArray::number(unit)
                                  + "; spread: " + (spread ? "true" : "false") + " }",
                          QUrl(u"qrc:/tst_page_turn/Screen.qml"_s));
        state.reset(qobject_cast<PdfViewState *>(component.create()));
        if (!state)
            qWarning() << component.errorString();
    }

    /// The offsets the page list was told to jump to while `act` ran.
    QList<double> jumpsDuring(const std::function<void()> &act)
    {
        QSignalSpy jumps(state->scrollController(), &ScrollController::jumpRequested);
        act();
        QList<double> offsets;
        for (const QList<QVariant> &jump : std::as_const(jumps))
            offsets.append(jump.first().toDouble());
        return offsets;
    }
};

} // namespace

class TestPageTurn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<PageTurn>("turn");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<qint64>("expected"); // 0: the turn does nothing

        const PageTurn back = PageTurn::Back;
        const PageTurn forward = PageTurn::Forward;
        QTest::newRow("strip forward") << forward << 3LL << 8LL << false << 4LL;
        QTest::newRow("strip back") << back << 3LL << 8LL << false << 2LL;
        QTest::newRow("strip forward on the last page") << forward << 8LL << 8LL << false << 0LL;
        QTest::newRow("strip back on page 1") << back << 1LL << 8LL << false << 0LL;
        QTest::newRow("strip forward, one page") << forward << 1LL << 1LL << false << 0LL;
        QTest::newRow("spread forward") << forward << 3LL << 8LL << true << 5LL;
        QTest::newRow("spread back") << back << 5LL << 8LL << true << 3LL;
        QTest::newRow("spread back from page 2") << back << 2LL << 8LL << true << 1LL;
        QTest::newRow("spread back on page 1") << back << 1LL << 8LL << true << 0LL;
        QTest::newRow("spread forward onto the last page") << forward << 6LL << 8LL << true << 8LL;
        QTest::newRow("spread forward from the last spread")
                << forward << 7LL << 8LL << true << 0LL;
        QTest::newRow("spread forward from the last page") << forward << 8LL << 8LL << true << 0LL;
        QTest::newRow("spread forward, odd count") << forward << 5LL << 7LL << true << 7LL;
        QTest::newRow("spread forward from 3 of 5") << forward << 3LL << 5LL << true << 5LL;
        QTest::newRow("spread forward, one page") << forward << 1LL << 1LL << true << 0LL;
        QTest::newRow("spread forward, two pages") << forward << 1LL << 2LL << true << 0LL;
        QTest::newRow("no pages") << forward << 1LL << 0LL << false << 0LL;
        QTest::newRow("current beyond a shrunk book") << back << 12LL << 8LL << false << 7LL;
        QTest::newRow("current beyond a shrunk book, forward")
                << forward << 12LL << 8LL << false << 8LL;
    }
    void rule()
    {
        QFETCH(PageTurn, turn);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(bool, spread);
        QFETCH(qint64, expected);
        QCOMPARE(pageTurnTarget(turn, current, total, spread).value_or(0), expected);
    }

    // The wheel (over the left margin) and the keys (Left forward, Right back) make the same jump,
    // the one to the rule's page, or none.
    void wheelAndKeysAgree_data() { rule_data(); }
    void wheelAndKeysAgree()
    {
        QFETCH(PageTurn, turn);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(bool, spread);
        QFETCH(qint64, expected);

        // One page step: a page and its gap in the spread layout, the window in the strip.
        const double unit = spread ? kPageWidth + 16 : kWindowWidth;
        Screen screen(spread, current, total, unit);
        QVERIFY(screen.state);
        const QList<double> wanted =
                expected ? QList<double>{pageJumpOffset(unit, expected)} : QList<double>{};
        const bool forward = turn == PageTurn::Forward;
        const QList<double> byWheel =
                screen.jumpsDuring([&] { screen.state->wheel(10, 300, forward ? 120 : -120); });
        const QList<double> byKey = screen.jumpsDuring([&] {
            screen.state->pressKey(forward ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        });
        QCOMPARE(byWheel, wanted);
        QCOMPARE(byKey, wanted);

        // Behind an open dialog, neither moves the pages; once it has closed, both do again.
        QObject dialog;
        OpenDialogs::of(&screen.engine)->setOpen(&dialog, true);
        QCOMPARE(screen.jumpsDuring([&] { screen.state->wheel(10, 300, forward ? 120 : -120); }),
                 QList<double>{});
        QCOMPARE(screen.jumpsDuring([&] {
            for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
                screen.state->pressKey(key, Qt::NoModifier);
        }),
                 QList<double>{});
        OpenDialogs::of(&screen.engine)->setOpen(&dialog, false);
        QCOMPARE(screen.jumpsDuring([&] { screen.state->wheel(10, 300, forward ? 120 : -120); }),
                 wanted);
    }

    // A dialog that goes away while it is shown no longer holds the pages.
    void destroyedDialogIsClosed()
    {
        QQmlEngine engine;
        OpenDialogs *dialogs = OpenDialogs::of(&engine);
        QSignalSpy changed(dialogs, &OpenDialogs::anyOpenChanged);
        auto first = std::make_unique<QObject>();
        QObject second;
        dialogs->setOpen(first.get(), true);
        dialogs->setOpen(&second, true);
        dialogs->setOpen(&second, true);
        QVERIFY(dialogs->anyOpen());
        dialogs->setOpen(&second, false);
        QVERIFY(dialogs->anyOpen());
        first.reset();
        QVERIFY(!dialogs->anyOpen());
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(TestPageTurn)
#include "tst_page_turn.moc"
