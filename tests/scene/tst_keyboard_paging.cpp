// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader's keyboard: what each key means, and the keys pressed in the whole interface,
// offscreen, in the single-page strip and in the spread layout. Where a turn lands is the page-turn
// rule's (tst_page_turn).

#include "reader_fixture.h"
#include "widgets/paging/keyboard_paging.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

// Checks the reader's keyboard in two stages: a table feeds key and modifier pairs to pagingKey,
// then real key events go to a whole Reader window and the current page is compared after each.
// The two window tests share one eight-page book written in initTestCase, but each builds its own
// Reader, so both start from page 1. Declaring PagingKey as a metatype lets it be a column of the
// test table.
Q_DECLARE_METATYPE(sorin::PagingKey)

namespace {

struct KeyStep
{
    Qt::Key key;
    int page; ///< the current page after the key
};

} // namespace

class TestKeyboardPaging : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_book; // 8 A4 pages

    /// Presses the keys in turn; after each, the reader settles on the step's page.
    void press(Reader &reader, const QList<KeyStep> &steps)
    {
        for (const KeyStep &step : steps) {
            QTest::keyClick(reader.window, step.key);
            // A failed check returns from press only, not from the test that called it, so a
            // caller with further steps has to look at currentTestFailed.
            QTRY_COMPARE(reader.state()->currentPage(), step.page);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_book = m_dir.filePath(u"book.pdf"_s);
        // The page count is tied to the expectations below: End lands on 8 in the strip, and on 7
        // in the spread, whose turns go 1, 3, 5, 7.
        QVERIFY(pdftest::writeBook(m_book, QList<QSizeF>(8, QSizeF(595, 842))));
    }

    void keyMeaning_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<PagingKey>("expected");

        // Left means Next and Right means Previous, the reverse of a left-to-right book.
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << PagingKey::Next;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << PagingKey::Next;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << PagingKey::Next;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << PagingKey::Previous;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << PagingKey::Previous;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << PagingKey::First;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << PagingKey::Last;
        // The keypad flag leaves a key's meaning alone, whereas Shift, Alt or Control in the rows
        // below turns a page key into None.
        QTest::newRow("keypad page down") << int(Qt::Key_PageDown) << int(Qt::KeypadModifier) << PagingKey::Next;
        QTest::newRow("up is not a page key") << int(Qt::Key_Up) << 0 << PagingKey::None;
        QTest::newRow("letter") << int(Qt::Key_N) << 0 << PagingKey::None;
        QTest::newRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << PagingKey::None;
        QTest::newRow("alt left") << int(Qt::Key_Left) << int(Qt::AltModifier) << PagingKey::None;
        QTest::newRow("control end") << int(Qt::Key_End) << int(Qt::ControlModifier) << PagingKey::None;
    }
    void keyMeaning()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(PagingKey, expected);
        QCOMPARE(pagingKey(key, Qt::KeyboardModifiers::fromInt(modifiers)), expected);
    }

    void keysTurnTheStrip()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        // The window is null when appMain returns none; the Reader constructor then stops early,
        // and open would use that null pointer.
        QVERIFY(reader.window);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        reader.open(8);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(reader.state()->currentPage(), 1);

        // Right and Page Up at page 1 stay there, and Left at page 8 stays at 8; between these
        // ends each turn moves by one page.
        press(reader, {{Qt::Key_Right, 1}, {Qt::Key_PageUp, 1}, {Qt::Key_Left, 2}, {Qt::Key_PageDown, 3},
                       {Qt::Key_Space, 4}, {Qt::Key_Right, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_End, 8},
                       {Qt::Key_Left, 8}, {Qt::Key_Home, 1}});
        if (QTest::currentTestFailed())
            return;

        // Keys typed into the go-to-page field stay there; afterwards the reader has the keys again.
        reader.click(u"pageIndicator"_s);
        // The field may not exist yet, hence the null check on every try. Waiting for focus
        // matters because the keys go to the window, which passes them to whatever item has it.
        QTRY_VERIFY(reader.find(u"goToPageField"_s) && reader.find(u"goToPageField"_s)->hasActiveFocus());
        QTest::keyClick(reader.window, Qt::Key_6);
        QTest::keyClick(reader.window, Qt::Key_Left);
        QTest::keyClick(reader.window, Qt::Key_End);
        QTest::keyClick(reader.window, Qt::Key_Return);
        QTRY_VERIFY(!reader.find<QObject>(u"goToPageDialog"_s)->property("visible").toBool());
        QTRY_COMPARE(reader.state()->currentPage(), 6);
        // Going from 6 to 7 shows that Left reaches the reader again once the dialog has closed.
        press(reader, {{Qt::Key_Left, 7}});
    }

    void keysTurnTheSpread()
    {
        Reader reader(RunningPlatform::MacOS, QSize(1440, 900), m_book);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        reader.open(8);
        if (QTest::currentTestFailed())
            return;
        // Here a turn moves two pages and the current page is the lower one of the pair, so End
        // gives 7 for eight pages and a further Left stays at 7.
        press(reader, {{Qt::Key_Left, 3}, {Qt::Key_Space, 5}, {Qt::Key_PageDown, 7}, {Qt::Key_Left, 7},
                       {Qt::Key_Right, 5}, {Qt::Key_PageUp, 3}, {Qt::Key_End, 7}, {Qt::Key_Home, 1},
                       {Qt::Key_Right, 1}});
    }
};

QTEST_MAIN(TestKeyboardPaging)
#include "tst_keyboard_paging.moc"
