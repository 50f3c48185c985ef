// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "themes/app_theme.h"

namespace sorin {

/// The light colour theme: Material's default light theme with the program's slate-blue colours.
AppTheme getLightTheme();

} // namespace sorin
