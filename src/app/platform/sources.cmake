# SPDX-License-Identifier: AGPL-3.0-or-later
# Files of src/app/platform/, relative to src/app.
list(APPEND SORIN_APP_SOURCES
    platform/appearance.h
    platform/system_appearance.h platform/system_appearance.cpp
    platform/session_bus.h platform/session_bus.cpp
    platform/running_platform.h platform/running_platform.cpp
    platform/scene_backend.h platform/scene_backend.cpp
    platform/file_dialog.h
    platform/permission_service.h
    platform/debug_log.h
    platform/file_name_bytes.h platform/file_name_bytes.cpp
    platform/platform_services.h platform/platform_services.cpp
)
list(APPEND SORIN_APP_SOURCES
    platform/dialog_program_file_dialog.h platform/dialog_program_file_dialog.cpp
    platform/native_file_dialog.h platform/native_file_dialog.cpp
    platform/standard_services.h platform/standard_services.cpp
)
