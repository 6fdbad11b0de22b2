# Runs when installing (cmake --install, CPack), after NimbInstall.cmake has
# named the built artefacts: places them by the prefix of this install.
#
# Prefix ~/.local installs for the user who runs it, where hosts look for that
# user's plug-ins: ~/.vst3, ~/.lv2 and ~/.clap, with the rest under ~/.local.
# Any other prefix P is a system-wide layout: P/lib/vst3, P/lib/lv2,
# P/lib/clap (the paths the VST3, LV2 and CLAP formats name for /usr),
# P/bin and P/share. CLAP hosts search no folder under /usr/local, CMake's
# prefix when none is given, so a CLAP installed there goes to /usr/lib/clap.
# DESTDIR is honoured; every file lands in the install manifest, from which
# scripts/install.sh removes exactly what it installed.

string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
set(home "$ENV{HOME}")
string(REGEX REPLACE "/+$" "" home "${home}")

if(home AND prefix STREQUAL "${home}/.local")
    set(vst3_folder "${home}/.vst3")
    set(lv2_folder "${home}/.lv2")
    set(clap_folder "${home}/.clap")
    message(STATUS "Installing Nimb Reverb for this user (${home})")
else()
    set(vst3_folder "${prefix}/lib/vst3")
    set(lv2_folder "${prefix}/lib/lv2")
    set(clap_folder "${prefix}/lib/clap")
    if(prefix STREQUAL "/usr/local")
        set(clap_folder "/usr/lib/clap")
    endif()
    message(STATUS "Installing Nimb Reverb under ${prefix}")
endif()
set(bin_folder "${prefix}/bin")
set(share_folder "${prefix}/share")
set(doc_folder "${share_folder}/doc/${NIMB_PACKAGE_NAME}")

# Plug-ins are loaded, never run: their libraries need no execute bit.
set(file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(folder_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(INSTALL "${NIMB_INSTALL_VST3}" DESTINATION "${vst3_folder}"
     FILE_PERMISSIONS ${file_permissions} DIRECTORY_PERMISSIONS ${folder_permissions})
file(INSTALL "${NIMB_INSTALL_LV2}" DESTINATION "${lv2_folder}"
     FILE_PERMISSIONS ${file_permissions} DIRECTORY_PERMISSIONS ${folder_permissions})
if(NIMB_INSTALL_CLAP)
    file(INSTALL "${NIMB_INSTALL_CLAP}" DESTINATION "${clap_folder}"
         FILE_PERMISSIONS ${file_permissions} DIRECTORY_PERMISSIONS ${folder_permissions})
endif()

# The Standalone as a command with a name a shell can type.
file(INSTALL DESTINATION "${bin_folder}" TYPE PROGRAM RENAME "${NIMB_PACKAGE_NAME}" FILES "${NIMB_INSTALL_STANDALONE}")

file(INSTALL DESTINATION "${share_folder}/man/man1" TYPE FILE PERMISSIONS ${file_permissions}
     FILES "${NIMB_INSTALL_ASSETS}/${NIMB_PACKAGE_NAME}.1.gz")

# Its desktop entry names the command by its full path, so the launcher works
# whether or not the folder is on the desktop session's PATH.
# Exec= holds a command line: a path with a character desktop entries reserve
# is double-quoted with ", `, $ and \ escaped inside; then the value's own
# escapes apply. A % cannot be written so that launchers take it literally.
set(NIMB_DESKTOP_EXEC "${bin_folder}/${NIMB_PACKAGE_NAME}")
if(NIMB_DESKTOP_EXEC MATCHES "%")
    message(FATAL_ERROR "A desktop entry cannot launch a program whose path holds '%': ${NIMB_DESKTOP_EXEC}")
endif()
if(NIMB_DESKTOP_EXEC MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" NIMB_DESKTOP_EXEC "${NIMB_DESKTOP_EXEC}")
    set(NIMB_DESKTOP_EXEC "\"${NIMB_DESKTOP_EXEC}\"")
endif()
string(REPLACE "\\" "\\\\" NIMB_DESKTOP_EXEC "${NIMB_DESKTOP_EXEC}")
string(REPLACE "\n" "\\n" NIMB_DESKTOP_EXEC "${NIMB_DESKTOP_EXEC}")
string(REPLACE "\t" "\\t" NIMB_DESKTOP_EXEC "${NIMB_DESKTOP_EXEC}")
string(REPLACE "\r" "\\r" NIMB_DESKTOP_EXEC "${NIMB_DESKTOP_EXEC}")
string(RANDOM LENGTH 12 staging_tag)
set(staged_entry "${NIMB_INSTALL_ASSETS}/staging-${staging_tag}.desktop")
configure_file("${NIMB_SOURCE_DIR}/packaging/nimb-reverb.desktop.in" "${staged_entry}" @ONLY)
file(INSTALL DESTINATION "${share_folder}/applications" TYPE FILE RENAME "${NIMB_PACKAGE_NAME}.desktop"
     PERMISSIONS ${file_permissions} FILES "${staged_entry}")
file(REMOVE "${staged_entry}")

foreach(size IN LISTS NIMB_ICON_SIZES)
    file(INSTALL DESTINATION "${share_folder}/icons/hicolor/${size}x${size}/apps" TYPE FILE
         RENAME "${NIMB_PACKAGE_NAME}.png" PERMISSIONS ${file_permissions}
         FILES "${NIMB_INSTALL_ASSETS}/icons/${size}.png")
endforeach()

file(INSTALL DESTINATION "${doc_folder}" TYPE FILE PERMISSIONS ${file_permissions}
     FILES "${NIMB_SOURCE_DIR}/README.md"
           "${NIMB_INSTALL_ASSETS}/factory-presets.md"
           "${NIMB_SOURCE_DIR}/packaging/copyright"
           "${NIMB_INSTALL_ASSETS}/changelog.gz")

# The user manual, and every picture the README and the manual show, placed as
# they are in the source tree (docs/ beside the README), so that the pictures
# the installed pages link to are there. A page that shows a picture the tree
# does not hold, or one outside docs/, stops the install and names it.
set(doc_pages README.md docs/manual.md)
set(doc_pictures "")
foreach(page IN LISTS doc_pages)
    file(READ "${NIMB_SOURCE_DIR}/${page}" markdown)
    get_filename_component(page_folder "${NIMB_SOURCE_DIR}/${page}" DIRECTORY)
    string(REGEX MATCHALL "!\\[[^]\n]*\\]\\([^)\n]*\\)" shown "${markdown}")
    foreach(image IN LISTS shown)
        string(REGEX REPLACE "^!\\[[^]]*\\]\\(<?([^) >]*).*$" "\\1" target "${image}")
        get_filename_component(picture "${target}" ABSOLUTE BASE_DIR "${page_folder}")
        file(RELATIVE_PATH relative "${NIMB_SOURCE_DIR}" "${picture}")
        if(target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:" OR NOT relative MATCHES "^docs/[^/]" OR NOT EXISTS "${picture}"
           OR IS_DIRECTORY "${picture}")
            message(FATAL_ERROR "${page} shows '${target}', which is not a picture in the tree's docs/ folder")
        endif()
        list(APPEND doc_pictures "${relative}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES doc_pictures)
file(INSTALL DESTINATION "${doc_folder}/docs" TYPE FILE PERMISSIONS ${file_permissions}
     FILES "${NIMB_SOURCE_DIR}/docs/manual.md")
foreach(picture IN LISTS doc_pictures)
    get_filename_component(picture_folder "${picture}" DIRECTORY)
    file(INSTALL DESTINATION "${doc_folder}/${picture_folder}" TYPE FILE PERMISSIONS ${file_permissions}
         FILES "${NIMB_SOURCE_DIR}/${picture}")
endforeach()

# cmake --install --strip, and the package: the binaries without their symbol
# tables, nor the compilers' version notes (.comment) nothing reads.
if(CMAKE_INSTALL_DO_STRIP AND NIMB_STRIP)
    get_filename_component(vst3_bundle "${NIMB_INSTALL_VST3}" NAME)
    get_filename_component(lv2_bundle "${NIMB_INSTALL_LV2}" NAME)
    file(GLOB vst3_binaries "$ENV{DESTDIR}${vst3_folder}/${vst3_bundle}/Contents/*/*.so")
    file(GLOB lv2_binaries "$ENV{DESTDIR}${lv2_folder}/${lv2_bundle}/*.so")
    set(binaries ${vst3_binaries} ${lv2_binaries} "$ENV{DESTDIR}${bin_folder}/${NIMB_PACKAGE_NAME}")
    if(NIMB_INSTALL_CLAP)
        get_filename_component(clap_module "${NIMB_INSTALL_CLAP}" NAME)
        list(APPEND binaries "$ENV{DESTDIR}${clap_folder}/${clap_module}")
    endif()
    foreach(binary IN LISTS binaries)
        execute_process(COMMAND "${NIMB_STRIP}" --strip-unneeded --remove-section=.comment "${binary}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "Could not strip ${binary}")
        endif()
    endforeach()
endif()
