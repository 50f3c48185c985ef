# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/providers/, relative to src/app.
list(APPEND SORIN_APP_SOURCES
    providers/state_notifier.h
    providers/provider_container.h
    providers/provider_scope.h providers/provider_scope.cpp
    providers/pdf_state.h providers/pdf_state.cpp
    providers/pdf_provider.h providers/pdf_provider.cpp
    providers/pdf_state_provider.h providers/pdf_state_provider.cpp
)
