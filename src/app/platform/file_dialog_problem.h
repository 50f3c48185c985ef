// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace sorin {

/// What went wrong with the file dialog: the dialog says which, and AppLocalizations tells it to
/// the user in the interface's language, in the program's own texts beside its keys; `detail` is
/// the dialog program's or the system's own words, shown as they are.
enum class FileDialogProblem {
    None, ///< nothing, or a failure whose text comes from the platform itself
    Unavailable, ///< no file dialog on this platform
    NoProgram, ///< no dialog program installed
    NotStarted, ///< the dialog program could not be started; detail: the system's reason
    Failed, ///< the dialog program failed; detail: its exit status, then its first words
    Stopped, ///< the dialog program stopped unexpectedly (crashed, or flooded its output)
    NoFile, ///< the dialog program said it chose a file but named none
};

} // namespace sorin
