// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/navigation_rules.h"

#include "l10n/app_localizations.h"
#include "widgets/strip/snap_controller.h"

#include <algorithm>

namespace sorin {

// Pure functions that turn window width, page numbers and typed text into what the bar shows and
// where the list scrolls. Both width limits are exclusive, and digit filtering is shared by typing
// and parsing.
bool showsSideLabels(double windowWidth)
{
    return windowWidth > kSideLabelMinWidth;
}

bool showsPageWord(double windowWidth)
{
    return windowWidth > kPageWordMinWidth;
}

QString pageIndicatorText(const QString &pageWord, double windowWidth, qint64 current, qint64 total)
{
    return pagesName(showsPageWord(windowWidth) ? pageWord : QString(), current, total);
}

QString pagesName(const QString &pageWord, qint64 current, qint64 total)
{
    // min(current + 1, total), without overflowing at the largest page number.
    const qint64 next = current < total ? current + 1 : total;
    QString text = pageWord;
    text += CommonTexts::indicatorSpace;
    text += QString::number(current);
    text += CommonTexts::indicatorDash;
    text += QString::number(next);
    text += CommonTexts::indicatorSlash;
    text += QString::number(total);
    return text;
}

QString filterPageDigits(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

std::optional<qint64> parsePageNumber(const QString &text, qint64 total)
{
    // The digit check comes first because toLongLong() alone would also take a sign or surrounding
    // spaces, such as "+5". "007" passes and gives 7.
    if (text.isEmpty() || filterPageDigits(text).size() != text.size())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    // A number too large for 64 bits leaves ok false.
    if (!ok || n <= 0 || n > total)
        return std::nullopt;
    return n;
}

double pageJumpOffset(double unit, qint64 n)
{
    // Pages count from 1 but snap positions from 0, so page 3 is position 2.
    return snapTarget(n - 1, unit);
}

double lastPageOffset(double unit, qint64 total)
{
    // With total 0 the position is -1; the lower bound keeps the offset from going negative.
    return std::max(0.0, pageJumpOffset(unit, total));
}

} // namespace sorin
