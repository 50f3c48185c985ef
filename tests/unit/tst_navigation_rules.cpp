// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/navigation_rules.h"

#include <QTest>

using namespace sorin;
using namespace Qt::StringLiterals;

/// The navigation bar's texts, the go-to-page input and the jump offsets.
class TestNavigationRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The second number is the page after the current one, held at the total: 3 of 10 gives "3 -
    // 4", but 10 of 10 gives "10 - 10".
    void indicator_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");

        QTest::newRow("middle") << 500.0 << 3LL << 10LL << u"Page 3 - 4 / 10"_s;
        QTest::newRow("last page") << 500.0 << 10LL << 10LL << u"Page 10 - 10 / 10"_s;
        QTest::newRow("one page") << 500.0 << 1LL << 1LL << u"Page 1 - 1 / 1"_s;
        // Without the word its separating space stays, so the narrow text starts with a blank.
        QTest::newRow("narrow: leading space") << 380.0 << 3LL << 10LL << u" 3 - 4 / 10"_s;
        // The first number is not held to the total: 12 stays 12 while the second number drops to
        // 10.
        QTest::newRow("past the end") << 500.0 << 12LL << 10LL << u"Page 12 - 10 / 10"_s;
        QTest::newRow("400 exactly: no word") << 400.0 << 7LL << 7LL << u" 7 - 7 / 7"_s;
        QTest::newRow("401") << 401.0 << 7LL << 7LL << u"Page 7 - 7 / 7"_s;
        // Here current + 1 would overflow qint64, so the limit has to be applied without relying
        // on that sum.
        QTest::newRow("largest page number")
                << 500.0 << 9223372036854775807LL << 9223372036854775807LL
                << u"Page 9223372036854775807 - 9223372036854775807 / 9223372036854775807"_s;
    }
    void indicator()
    {
        QFETCH(double, width);
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(pageIndicatorText(u"Page"_s, width, current, total), text);
    }

    void localizedWord()
    {
        QCOMPARE(pageIndicatorText(u"ページ"_s, 500, 2, 9), u"ページ 2 - 3 / 9"_s);
    }

    void sideLabels()
    {
        QVERIFY(!showsSideLabels(340));
        QVERIFY(showsSideLabels(341));
        // A comparison with NaN is false, so a plain "width > 340" hides the labels, while a
        // negated "width <= 340" would show them.
        QVERIFY(!showsSideLabels(qQNaN()));
    }

    void digitFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << u"0123456789"_s << u"0123456789"_s;
        QTest::newRow("pasted with spaces and signs") << u" -12 a+3.4\n"_s << u"1234"_s;
        // QChar::isDigit() also accepts Arabic-Indic digits; the filter must keep ASCII 0 to 9
        // alone.
        QTest::newRow("other scripts' digits are dropped") << u"١٢3"_s << u"3"_s;
        QTest::newRow("nothing left") << u"abc"_s << QString();
    }
    void digitFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(filterPageDigits(typed), kept);
    }

    void pageInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("page"); // 0: invalid

        QTest::newRow("1 of 1") << u"1"_s << 1LL << 1LL;
        QTest::newRow("01 of 1") << u"01"_s << 1LL << 1LL;
        QTest::newRow("001 of 1") << u"001"_s << 1LL << 1LL;
        QTest::newRow("2 of 1") << u"2"_s << 1LL << 0LL;
        QTest::newRow("0") << u"0"_s << 10LL << 0LL;
        QTest::newRow("000") << u"000"_s << 10LL << 0LL;
        QTest::newRow("empty") << QString() << 10LL << 0LL;
        QTest::newRow("total") << u"10"_s << 10LL << 10LL;
        QTest::newRow("007") << u"007"_s << 10LL << 7LL;
        QTest::newRow("above total") << u"11"_s << 10LL << 0LL;
        QTest::newRow("largest 64-bit")
                << u"9223372036854775807"_s << 9223372036854775807LL << 9223372036854775807LL;
        // One above the largest qint64. A parser that stopped at the maximum would return the
        // total here and accept the page.
        QTest::newRow("beyond 64 bits") << u"9223372036854775808"_s << 9223372036854775807LL << 0LL;
        QTest::newRow("far beyond") << u"99999999999999999999999"_s << 9223372036854775807LL << 0LL;
        // More characters than the largest number has, yet the value is 42: length alone must not
        // reject an input.
        QTest::newRow("many leading zeros") << u"00000000000000000000000000042"_s << 100LL << 42LL;
        // QString::toLongLong() would read both "+5" and " 5" as 5, so the digits have to be
        // checked separately.
        QTest::newRow("not digits") << u"+5"_s << 10LL << 0LL;
        QTest::newRow("space") << u" 5"_s << 10LL << 0LL;
    }
    void pageInput()
    {
        QFETCH(QString, text);
        QFETCH(qint64, total);
        QFETCH(qint64, page);
        // An empty result becomes 0, which the invalid rows expect.
        QCOMPARE(parsePageNumber(text, total).value_or(0), page);
    }

    void jumpOffsets()
    {
        // A wide window with 530-point pages: page 5 lies four page steps in, not four windows.
        QCOMPARE(pageJumpOffset(530, 5), 2120.0);
        QCOMPARE(pageJumpOffset(611, 1), 0.0);
        QCOMPARE(pageJumpOffset(400, 5), 1600.0);
        // The last page starts 39 steps in, since page 1 sits at offset 0.
        QCOMPARE(lastPageOffset(611, 40), 611.0 * 39);
        QCOMPARE(lastPageOffset(611, 1), 0.0);
        // The plain formula (total - 1) * unit would give -611 for an empty document.
        QCOMPARE(lastPageOffset(611, 0), 0.0); // no document yet
    }
};

QTEST_APPLESS_MAIN(TestNavigationRules)
#include "tst_navigation_rules.moc"
