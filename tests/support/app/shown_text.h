// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Checks on what a text item (Text, Label) draws, for the scene tests.

class QQuickItem;

namespace sorin::testing {

/// Whether the text item `item` draws its text character by character, markup included: what it
/// lays out is about as wide as the text set in its font as plain text. Drawn as markup,
/// "<b>Vol 1</b>.pdf" would lose the width of its tags.
bool showsLiterally(const QQuickItem *item);

} // namespace sorin::testing
