# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/l10n/, relative to src/app.
list(APPEND SORIN_APP_SOURCES
    l10n/app_localizations.h l10n/app_localizations.cpp
    l10n/app_localizations_en.h l10n/app_localizations_en.cpp
    l10n/app_localizations_ja.h l10n/app_localizations_ja.cpp
    l10n/app_localizations_th.h l10n/app_localizations_th.cpp
    l10n/l10n.h l10n/l10n.cpp
)
