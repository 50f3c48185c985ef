// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/page_entry.h"

#include "l10n/l10n.h"
#include "widgets/navigation/navigation_rules.h"

namespace sorin {

// Holds one dialog's typed digits against a page count fixed at construction, and on submit()
// answers through signals alone, leaving the page turn and the closing to whoever listens.
PageEntry::PageEntry(qint64 totalPages, QObject *parent) : QObject(parent), m_totalPages(totalPages)
{ }

void PageEntry::setText(const QString &text)
{
    const QString digits = filterPageDigits(text);
    // Compared after filtering: with "12" stored, writing "12a" emits nothing.
    if (digits == m_text)
        return;
    m_text = digits;
    Q_EMIT textChanged();
}

QString PageEntry::hint() const
{
    return CommonTexts::pageRangeHintPrefix.toString() + QString::number(m_totalPages);
}

std::optional<qint64> PageEntry::acceptedPage() const
{
    return parsePageNumber(m_text, m_totalPages);
}

void PageEntry::submit()
{
    const std::optional<qint64> page = acceptedPage();
    if (!page) {
        // The text stays as typed, and closeRequested() is not sent.
        Q_EMIT invalidPage();
        return;
    }
    // The reader moves first; the dialog closes after.
    Q_EMIT goToPage(QString::number(*page));
    Q_EMIT closeRequested();
}

} // namespace sorin
