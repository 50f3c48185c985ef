// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "themes/app_theme.h"

namespace sorin {

/// The light colour theme: Material's default light theme with the program's slate-blue colours.
SORIN_APP_EXPORT AppTheme getLightTheme();

} // namespace sorin
