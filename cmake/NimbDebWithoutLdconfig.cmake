# Runs after CPack has written the Debian package (CPACK_POST_BUILD_SCRIPTS).
#
# CPack gives a package maintainer scripts that run ldconfig whenever it holds
# a shared object directly inside /usr/lib or one folder below it; the CLAP
# module in /usr/lib/clap is one, though no program links it. ldconfig has
# nothing to do for this package, and a postrm left it in state "rc" after
# apt remove. The package is rewritten without those two scripts; any other
# script would stop the build, since this one could not tell it from them.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()

    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Could not unpack ${package}")
    endif()

    foreach(script IN ITEMS postinst postrm)
        set(file "${tree}/DEBIAN/${script}")
        if(NOT EXISTS "${file}")
            continue()
        endif()
        file(READ "${file}" text)
        string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
        if(NOT text MATCHES "^#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi ?$")
            message(FATAL_ERROR "${package}: ${script} does more than run ldconfig:\n${text}")
        endif()
        file(REMOVE "${file}")
    endforeach()

    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
        OUTPUT_QUIET RESULT_VARIABLE failed)
    file(REMOVE_RECURSE "${tree}")
    if(failed)
        message(FATAL_ERROR "Could not rebuild ${package}")
    endif()
endforeach()
