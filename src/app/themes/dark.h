// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"
#include "themes/app_theme.h"

namespace sorin {

/// The dark colour theme: Material's default dark theme with the program's charcoal colours. Its
/// colour scheme still declares light brightness.
SORIN_APP_EXPORT AppTheme getDarkTheme();

} // namespace sorin
