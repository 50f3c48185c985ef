// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader's keyboard: what each key means, and the keys pressed in the whole interface,
// offscreen, in the single-page strip and in the spread layout. Where a turn lands is the page-turn
// rule's (tst_page_turn).

#include "app/reader_fixture.h"
#include "files/pdf_fixtures.h"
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

    /// The item named `name` on the reader screen on top (a screen made ahead has its own).
    static QQuickItem *onScreen(Reader &reader, const QString &name)
    {
        QQuickItem *screen = reader.readerScreen();
        return screen ? screen->findChild<QQuickItem *>(name) : nullptr;
    }
    static bool showsRing(QQuickItem *control)
    {
        return control->hasActiveFocus() && control->property("visualFocus").toBool();
    }
    static bool dialogShown(Reader &reader)
    {
        return reader.find<QObject>(u"goToPageDialog"_s)->property("visible").toBool();
    }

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

        QTest::newRow("left") << int(Qt::Key_Left) << 0 << PagingKey::Next;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << PagingKey::Next;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << PagingKey::Next;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << PagingKey::Previous;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << PagingKey::Previous;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << PagingKey::First;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << PagingKey::Last;
        QTest::newRow("keypad page down")
                << int(Qt::Key_PageDown) << int(Qt::KeypadModifier) << PagingKey::Next;
        QTest::newRow("up is not a page key") << int(Qt::Key_Up) << 0 << PagingKey::None;
        QTest::newRow("letter") << int(Qt::Key_N) << 0 << PagingKey::None;
        QTest::newRow("shift space")
                << int(Qt::Key_Space) << int(Qt::ShiftModifier) << PagingKey::None;
        QTest::newRow("alt left") << int(Qt::Key_Left) << int(Qt::AltModifier) << PagingKey::None;
        QTest::newRow("control end")
                << int(Qt::Key_End) << int(Qt::ControlModifier) << PagingKey::None;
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
        if (!reader.showAndOpen(8))
            return;
        QCOMPARE(reader.state()->currentPage(), 1);

        press(reader, {{Qt::Key_Right, 1},
                       {Qt::Key_PageUp, 1},
                       {Qt::Key_Left, 2},
                       {Qt::Key_PageDown, 3},
                       {Qt::Key_Space, 4},
                       {Qt::Key_Right, 3},
                       {Qt::Key_PageUp, 2},
                       {Qt::Key_End, 8},
                       {Qt::Key_Left, 8},
                       {Qt::Key_Home, 1}});
        if (QTest::currentTestFailed())
            return;

        // Keys typed into the go-to-page field stay there; afterwards the reader has the keys again.
        reader.click(u"pageIndicator"_s);
        QTRY_VERIFY(reader.find(u"goToPageField"_s)
                    && reader.find(u"goToPageField"_s)->hasActiveFocus());
        QTest::keyClick(reader.window, Qt::Key_6);
        QTest::keyClick(reader.window, Qt::Key_Left);
        QTest::keyClick(reader.window, Qt::Key_End);
        QTest::keyClick(reader.window, Qt::Key_Return);
        QTRY_VERIFY(!reader.find<QObject>(u"goToPageDialog"_s)->property("visible").toBool());
        QTRY_COMPARE(reader.state()->currentPage(), 6);
        press(reader, {{Qt::Key_Left, 7}});
    }

    void keysAfterADialog_data()
    {
        QTest::addColumn<QString>("focused"); // the control reached with Tab before, or none
        QTest::addColumn<QString>("closing"); // how the dialog, opened with the mouse, is closed
        QTest::addColumn<int>("page"); // the page Space turns to afterwards

        for (const QString &control : {QString(), u"lastPageButton"_s, u"closeButton"_s}) {
            const QString row = control.isEmpty() ? u"pages"_s : control;
            QTest::addRow("%s, Escape", qPrintable(row)) << control << u"escape"_s << 2;
            QTest::addRow("%s, Cancel", qPrintable(row)) << control << u"cancel"_s << 2;
            QTest::addRow("%s, Go to 3", qPrintable(row)) << control << u"go"_s << 4;
            QTest::addRow("%s, Ok on 0, then Cancel", qPrintable(row)) << control << u"ok"_s << 2;
        }
    }

    // A dialog opened with the mouse leaves the keys to the pages when it closes, however it
    // closes: a control reached with Tab before does not keep them without its ring, so Space
    // turns a page and neither jumps to the last page nor closes the book.
    void keysAfterADialog()
    {
        QFETCH(QString, focused);
        QFETCH(QString, closing);
        QFETCH(int, page);
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;
        QQuickItem *pages = onScreen(reader, u"pages"_s);
        QVERIFY(pages);
        QQuickItem *control = focused.isEmpty() ? nullptr : onScreen(reader, focused);
        QVERIFY(focused.isEmpty() || control);
        if (control) {
            control->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(showsRing(control));
        }

        reader.click(u"pageIndicator"_s);
        QTRY_VERIFY(reader.find(u"goToPageField"_s)->hasActiveFocus());
        if (closing == u"escape") {
            QTest::keyClick(reader.window, Qt::Key_Escape);
        } else if (closing == u"go") {
            QTest::keyClick(reader.window, Qt::Key_3);
            reader.click(u"goButton"_s);
        } else {
            if (closing == u"ok") {
                QTest::keyClick(reader.window, Qt::Key_0);
                QTest::keyClick(reader.window, Qt::Key_Return);
                QTRY_VERIFY(
                        reader.find<QObject>(u"invalidPageDialog"_s)->property("opened").toBool());
                reader.click(u"okButton"_s);
                QTRY_VERIFY(reader.find(u"goToPageField"_s)->hasActiveFocus());
            }
            reader.click(u"cancelButton"_s);
        }
        QTRY_VERIFY(!dialogShown(reader));
        QVERIFY(pages->hasActiveFocus());
        if (control)
            QVERIFY(!control->hasActiveFocus());

        QTest::keyClick(reader.window, Qt::Key_Space);
        QTRY_COMPARE(reader.state()->currentPage(), page);
        QVERIFY(reader.readerScreen());
    }

    // Used from the keyboard, a control keeps the keyboard and its ring, and so does the
    // indicator after the dialog it opened; used with the mouse, a control leaves the keys to the
    // pages, and no ring shows.
    void controlUsedFromTheKeyboardKeepsItsRing()
    {
        Reader reader(RunningPlatform::Linux, QSize(1280, 800), m_book);
        if (!reader.showAndOpen(8))
            return;
        QQuickItem *last = onScreen(reader, u"lastPageButton"_s);
        QQuickItem *indicator = onScreen(reader, u"pageIndicator"_s);
        QQuickItem *pages = onScreen(reader, u"pages"_s);
        QVERIFY(last && indicator && pages);
        last->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(reader.window, Qt::Key_Return);
        QTRY_COMPARE(reader.state()->currentPage(), 8);
        QVERIFY(showsRing(last));
        // The page keys that the control does not use still reach the pages.
        press(reader, {{Qt::Key_Right, 7}});
        QTest::keyClick(reader.window, Qt::Key_Tab);
        QVERIFY(showsRing(indicator));

        QTest::keyClick(reader.window, Qt::Key_Space);
        QTRY_VERIFY(reader.find(u"goToPageField"_s)->hasActiveFocus());
        QTest::keyClick(reader.window, Qt::Key_Escape);
        QTRY_VERIFY(!dialogShown(reader));
        QTRY_VERIFY(showsRing(indicator));
        QTest::keyClick(reader.window, Qt::Key_Return);
        QTRY_VERIFY(reader.find(u"goToPageField"_s)->hasActiveFocus());
        QTest::keyClick(reader.window, Qt::Key_2);
        QTest::keyClick(reader.window, Qt::Key_Return);
        QTRY_COMPARE(reader.state()->currentPage(), 2);
        QTRY_VERIFY(!dialogShown(reader));
        QTRY_VERIFY(showsRing(indicator));

        reader.click(u"firstPageButton"_s);
        QTRY_COMPARE(reader.state()->currentPage(), 1);
        QVERIFY(pages->hasActiveFocus());
        press(reader, {{Qt::Key_Space, 2}});
    }

    void keysTurnTheSpread()
    {
        Reader reader(RunningPlatform::MacOS, QSize(1440, 900), m_book);
        if (!reader.showAndOpen(8))
            return;
        press(reader, {{Qt::Key_Left, 3},
                       {Qt::Key_Space, 5},
                       {Qt::Key_PageDown, 7},
                       {Qt::Key_Left, 7},
                       {Qt::Key_Right, 5},
                       {Qt::Key_PageUp, 3},
                       {Qt::Key_End, 7},
                       {Qt::Key_Home, 1},
                       {Qt::Key_Right, 1}});
    }
};

QTEST_MAIN(TestKeyboardPaging)
#include "tst_keyboard_paging.moc"
