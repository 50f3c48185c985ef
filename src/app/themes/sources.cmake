# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/themes/, relative to src/app.
list(APPEND SORIN_APP_SOURCES
    themes/app_theme.h themes/app_theme.cpp
    themes/light.h themes/light.cpp
    themes/dark.h themes/dark.cpp
    themes/theme.h themes/theme.cpp
)
