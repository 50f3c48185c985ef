// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/navigation/navigation_bar_state.h"

#include "l10n/l10n.h"
#include "platform/platform_services.h"
#include "providers/pdf_provider.h"
#include "widgets/navigation/navigation_rules.h"

#include <QQmlEngine>

namespace sorin {

// Gathers the page numbers, texts and Cancel colour the bar shows, and recomputes them together
// whenever a watched source changes. A width set before componentComplete() is only stored; that
// call connects the sources and runs the first build. Two guarded pointers share the entries, one
// for the latest build and one for the open dialog, and an entry is dropped once neither holds it.
NavigationBarState::NavigationBarState(QObject *parent)
    : QObject(parent), m_cancelColor(cancelTextColor(false))
{ }

void NavigationBarState::componentComplete()
{
    m_complete = true;
    if (QQmlEngine *engine = qmlEngine(this)) {
        connect(PdfProvider::of(engine), &PdfProvider::recordChanged, this,
                &NavigationBarState::rebuild);
        connect(L10n::of(engine), &L10n::localeChanged, this, &NavigationBarState::rebuild);
        connect(PlatformServices::of(engine), &PlatformServices::isDarkChanged, this,
                &NavigationBarState::rebuild);
    }
    rebuild();
}

void NavigationBarState::setWindowWidth(qreal width)
{
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    Q_EMIT windowWidthChanged();
    if (m_complete)
        rebuild();
}

void NavigationBarState::rebuild()
{
    QQmlEngine *engine = qmlEngine(this);
    // Without an engine the page numbers keep their last values, at first 1 of 1, and the page
    // word is empty.
    if (engine) {
        const PdfStateRef record = PdfProvider::of(engine)->record();
        m_currentPage = record->currentPage();
        m_totalPages = record->totalPages();
    }
    const L10n *strings = engine ? L10n::of(engine) : nullptr;
    const bool labels = showsSideLabels(m_windowWidth);
    m_lastPageLabel = labels && strings ? strings->lastPage() : QString();
    m_firstPageLabel = labels && strings ? strings->firstPage() : QString();
    const QString pageWord = strings ? strings->page() : QString();
    m_indicatorText = pageIndicatorText(pageWord, m_windowWidth, m_currentPage, m_totalPages);
    m_pagesName = sorin::pagesName(pageWord, m_currentPage, m_totalPages);
    m_cancelColor = cancelTextColor(engine && PlatformServices::of(engine)->isDark());

    // The new entry must be in m_entry before the old one is dropped, because dropUnlessHeld()
    // spares whatever m_entry still points to.
    PageEntry *previous = m_entry;
    m_entry = new PageEntry(m_totalPages, this);
    Q_EMIT rebuilt();
    dropUnlessHeld(previous);
}

PageEntry *NavigationBarState::openDialog()
{
    // Calling again within one build returns the same entry; after a rebuild it switches to the
    // newer one.
    if (m_openEntry != m_entry) {
        PageEntry *previous = m_openEntry;
        m_openEntry = m_entry;
        dropUnlessHeld(previous);
        Q_EMIT openEntryChanged();
    }
    return m_openEntry;
}

void NavigationBarState::dialogClosed()
{
    if (!m_openEntry)
        return;
    PageEntry *previous = m_openEntry;
    // Cleared first, or dropUnlessHeld() would still count the entry as held. If no rebuild came
    // since opening, m_entry holds it too and it survives with its text.
    m_openEntry = nullptr;
    dropUnlessHeld(previous);
    Q_EMIT openEntryChanged();
}

void NavigationBarState::dropUnlessHeld(PageEntry *entry)
{
    // Later, not now: bindings of the closing dialog may still read it in this turn.
    if (entry && entry != m_entry && entry != m_openEntry)
        entry->deleteLater();
}

} // namespace sorin
