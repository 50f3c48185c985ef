# SPDX-License-Identifier: AGPL-3.0-or-later
# The Debian release the package is built for, read from /etc/os-release, and what differs between
# the releases the project supports in the package's fields:
# - SORIN_DEBIAN_CODENAME: bookworm, trixie, and SORIN_DEBIAN_VERSION: 12, 13 (empty where the
#   system is not Debian);
# - SORIN_PACKAGE_VERSION: the project's version and the release, "0.1.0~deb12", "0.1.0~deb13", so
#   that a package built on one release is told from one built on the other, and orders below
#   the project's own version;
# - SORIN_DEBIAN_SVG_PLUGINS: the package of Qt's SVG image plugin, which Qt 6.8 (Debian 13) moved
#   out of libqt6svg6 into qt6-svg-plugins.
set(SORIN_DEBIAN_CODENAME "")
set(SORIN_DEBIAN_VERSION "")
set(SORIN_PACKAGE_VERSION "${PROJECT_VERSION}")
set(SORIN_DEBIAN_SVG_PLUGINS libqt6svg6)
if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release sorin_os_release)
    set(sorin_os_id "")
    set(sorin_os_version "")
    foreach(line IN LISTS sorin_os_release)
        if(line MATCHES "^ID=\"?([a-z]+)\"?$")
            set(sorin_os_id "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^VERSION_ID=\"?([0-9]+)\"?$")
            set(sorin_os_version "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^VERSION_CODENAME=\"?([a-z]+)\"?$")
            set(SORIN_DEBIAN_CODENAME "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(sorin_os_id STREQUAL "debian" AND sorin_os_version)
        set(SORIN_DEBIAN_VERSION "${sorin_os_version}")
        set(SORIN_PACKAGE_VERSION "${PROJECT_VERSION}~deb${sorin_os_version}")
        if(sorin_os_version GREATER_EQUAL 13)
            set(SORIN_DEBIAN_SVG_PLUGINS qt6-svg-plugins)
        endif()
    else()
        set(SORIN_DEBIAN_CODENAME "")
    endif()
endif()
