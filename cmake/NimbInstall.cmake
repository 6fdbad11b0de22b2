# Installation (cmake --install) and the Debian package (CPack).
#
# Installs the VST3, LV2 and CLAP plug-ins, the Standalone as the command
# nimb-reverb with its manual page, desktop entry and icons, and the documentation (README,
# the user manual with the pictures the two show, the factory presets' sheet, copyright and
# the changelog made from CHANGELOG.md), laid out by the prefix given when
# installing (see NimbInstallLayout.cmake):
#   per user, prefix ~/.local (the default for anyone but root):
#     ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin, ~/.local/share/...
#   any other prefix P, such as /usr:
#     P/lib/vst3, P/lib/lv2, P/lib/clap, P/bin, P/share/...
# scripts/install.sh wraps it and removes exactly what it installed.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    execute_process(COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT user_id STREQUAL "0")
        set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix: ~/.local installs for this user" FORCE)
    endif()
endif()

set(NIMB_PACKAGE_NAME nimb-reverb)
set(NIMB_PACKAGE_MAINTAINER "Kalder Audio <support@kalder.audio>" CACHE STRING "Maintainer of the Debian package")
set(NIMB_ICON_SIZES 32 48 64 128 256)
set(NIMB_INSTALL_ASSETS "${CMAKE_BINARY_DIR}/install-assets")

# What installation adds beside the built formats, made at build time.
set(icon_files "")
foreach(size IN LISTS NIMB_ICON_SIZES)
    list(APPEND icon_files "${NIMB_INSTALL_ASSETS}/icons/${size}.png")
endforeach()
add_custom_command(OUTPUT ${icon_files}
    COMMAND app-icon "${NIMB_INSTALL_ASSETS}/icons" ${NIMB_ICON_SIZES}
    DEPENDS app-icon
    COMMENT "Drawing the Standalone's icon"
    VERBATIM)
add_custom_command(OUTPUT "${NIMB_INSTALL_ASSETS}/factory-presets.md"
    COMMAND preset-sheet "${NIMB_INSTALL_ASSETS}/factory-presets.md"
    DEPENDS preset-sheet
    COMMENT "Writing the factory presets' sheet"
    VERBATIM)

# The package's changelog: the newest entry of the hand-kept CHANGELOG.md in
# Debian's format, dated as that entry is (see NimbInstallChangelog.cmake).
add_custom_command(OUTPUT "${NIMB_INSTALL_ASSETS}/changelog"
    COMMAND ${CMAKE_COMMAND}
            "-DCHANGELOG=${CMAKE_SOURCE_DIR}/CHANGELOG.md"
            "-DTEMPLATE=${CMAKE_SOURCE_DIR}/packaging/changelog.in"
            "-DOUTPUT=${NIMB_INSTALL_ASSETS}/changelog"
            "-DVERSION=${PROJECT_VERSION}"
            "-DMAINTAINER=${NIMB_PACKAGE_MAINTAINER}"
            -P "${CMAKE_SOURCE_DIR}/cmake/NimbInstallChangelog.cmake"
    DEPENDS "${CMAKE_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_SOURCE_DIR}/packaging/changelog.in"
            "${CMAKE_SOURCE_DIR}/cmake/NimbInstallChangelog.cmake"
    COMMENT "Making the package's changelog from CHANGELOG.md"
    VERBATIM)
add_custom_command(OUTPUT "${NIMB_INSTALL_ASSETS}/changelog.gz"
    COMMAND gzip -9nf -k "${NIMB_INSTALL_ASSETS}/changelog"
    DEPENDS "${NIMB_INSTALL_ASSETS}/changelog"
    COMMENT "Compressing the changelog"
    VERBATIM)

add_custom_command(OUTPUT "${NIMB_INSTALL_ASSETS}/nimb-reverb.1.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/packaging/nimb-reverb.1" "${NIMB_INSTALL_ASSETS}/nimb-reverb.1"
    COMMAND gzip -9nf "${NIMB_INSTALL_ASSETS}/nimb-reverb.1"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/nimb-reverb.1"
    COMMENT "Compressing the manual page"
    VERBATIM)

add_custom_target(nimb_install_assets ALL
    DEPENDS ${icon_files} "${NIMB_INSTALL_ASSETS}/factory-presets.md" "${NIMB_INSTALL_ASSETS}/changelog.gz"
            "${NIMB_INSTALL_ASSETS}/nimb-reverb.1.gz")

# The layout is chosen when installing, from the prefix of that moment, so
# the artefacts' places are handed to the layout script first.
if(NIMB_CLAP_BUILT)
    set(clap_input "set(NIMB_INSTALL_CLAP \"$<TARGET_FILE:NimbReverb_CLAP>\")")
else()
    set(clap_input "set(NIMB_INSTALL_CLAP \"\")")
endif()
string(JOIN "\n" install_inputs
    "set(NIMB_INSTALL_VST3 \"$<TARGET_GENEX_EVAL:NimbReverb_VST3,$<TARGET_PROPERTY:NimbReverb_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\")"
    "set(NIMB_INSTALL_LV2 \"$<TARGET_FILE_DIR:NimbReverb_LV2>\")"
    "${clap_input}"
    "set(NIMB_INSTALL_STANDALONE \"$<TARGET_FILE:NimbReverb_Standalone>\")"
    "set(NIMB_INSTALL_ASSETS \"${NIMB_INSTALL_ASSETS}\")"
    "set(NIMB_ICON_SIZES \"${NIMB_ICON_SIZES}\")"
    "set(NIMB_PACKAGE_NAME \"${NIMB_PACKAGE_NAME}\")"
    "set(NIMB_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")"
    "set(NIMB_STRIP \"${CMAKE_STRIP}\")")
install(CODE "${install_inputs}")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/NimbInstallLayout.cmake")

# Installing copies what is built; scripts/install.sh and scripts/package.sh
# build the formats first, so neither install nor CPack builds the whole tree
# (tests and tools included) on its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The Debian package: scripts/package.sh writes build/nimb-reverb_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${NIMB_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Kalder Audio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${NIMB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NIMB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kalder.audio")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without the ldconfig calls CPack adds for the CLAP module (see the file).
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/NimbDebWithoutLdconfig.cmake")
# JUCE opens the X libraries and JACK itself when it needs them, so the
# linker's list, from which shlibdeps works, does not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
# The Standalone's JACK device type appears only where a JACK library can be opened.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libjack-jackd2-0 | libjack-0.125 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
# CPack indents the long description and marks its blank line as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "algorithmic reverb plug-in (VST3, LV2, CLAP, standalone)
Nimb Reverb by Kalder Audio is an algorithmic reverb: eight spaces, each its
own algorithm (Hall, Chamber, Room, Ambience and Cathedral on a feedback delay
network, a plate, a gated or reverse multitap, and Nimb with a pitch-shifted
regeneration layer), a six-band decay contour, tempo-synced predelay, send
filters, era character, tone, width, ducking, freeze and a click-free bypass.

This package holds the VST3, LV2 and CLAP plug-ins for hosts such as Ardour,
Bitwig Studio, Carla, REAPER and Qtractor, and a standalone application for
JACK or ALSA.")
include(CPack)
