# The CLAP format, through free-audio's CLAP extensions for JUCE (MIT), which
# wrap a JUCE plug-in's shared code as a .clap module.
#
# The extensions are not part of this tree. They come from the folder named by
# the cache or environment variable CLAP_JUCE_EXTENSIONS_DIR (a folder found
# through the environment is kept in the cache), else they are fetched at the
# pinned commit; where neither works the CLAP is left out with
# one message and every other format builds as before.
#
# Defines NimbReverb_CLAP (the module "Nimb Reverb.clap" beside the other
# formats' artefacts) and sets NIMB_CLAP_BUILT.

option(NIMB_BUILD_CLAP "Build the CLAP plug-in" ON)
set(CLAP_JUCE_EXTENSIONS_DIR "" CACHE PATH
    "A checkout of clap-juce-extensions with its submodules; empty fetches the pinned commit")

# The extensions at 51a9359, whose submodules pin clap at 29ffcc2 and
# clap-helpers at a61bcdf; a checkout of that commit brings both.
set(NIMB_CLAP_JUCE_EXTENSIONS_REPOSITORY "https://github.com/free-audio/clap-juce-extensions.git")
set(NIMB_CLAP_JUCE_EXTENSIONS_COMMIT "51a9359")

set(NIMB_CLAP_ID "audio.kalder.nimbreverb")
set(NIMB_CLAP_BUILT FALSE)

function(nimb_is_clap_juce_extensions_tree folder result)
    if(folder
       AND EXISTS "${folder}/cmake/ClapTargetHelpers.cmake"
       AND EXISTS "${folder}/clap-libs/clap/include/clap/clap.h"
       AND EXISTS "${folder}/clap-libs/clap-helpers/include/clap/helpers/plugin.hh")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Fetches the pinned commit when its repository answers; a machine without
# internet gets a quick "no" instead of FetchContent's fatal error.
function(nimb_fetch_clap_juce_extensions result)
    set(${result} "" PARENT_SCOPE)
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
        return()
    endif()

    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GIT_TERMINAL_PROMPT=0
                ${GIT_EXECUTABLE} ls-remote --exit-code "${NIMB_CLAP_JUCE_EXTENSIONS_REPOSITORY}" HEAD
        RESULT_VARIABLE unreachable
        OUTPUT_QUIET ERROR_QUIET
        TIMEOUT 30)
    if(NOT unreachable EQUAL 0)
        return()
    endif()

    include(FetchContent)
    FetchContent_Declare(clap_juce_extensions
        GIT_REPOSITORY "${NIMB_CLAP_JUCE_EXTENSIONS_REPOSITORY}"
        GIT_TAG "${NIMB_CLAP_JUCE_EXTENSIONS_COMMIT}"
        GIT_SHALLOW FALSE          # an abbreviated commit needs the history to resolve
        GIT_SUBMODULES_RECURSE TRUE)
    FetchContent_GetProperties(clap_juce_extensions)
    if(NOT clap_juce_extensions_POPULATED)
        FetchContent_Populate(clap_juce_extensions)
    endif()
    set(${result} "${clap_juce_extensions_SOURCE_DIR}" PARENT_SCOPE)
endfunction()

function(nimb_find_clap_juce_extensions result)
    set(named "${CLAP_JUCE_EXTENSIONS_DIR}")
    if(NOT named AND DEFINED ENV{CLAP_JUCE_EXTENSIONS_DIR})
        set(named "$ENV{CLAP_JUCE_EXTENSIONS_DIR}")
    endif()

    nimb_is_clap_juce_extensions_tree("${named}" usable)
    if(usable)
        # Kept in the cache, so a later configure without the variable in its
        # environment builds the CLAP from the same folder.
        if(NOT CLAP_JUCE_EXTENSIONS_DIR)
            set(CLAP_JUCE_EXTENSIONS_DIR "${named}" CACHE PATH
                "A checkout of clap-juce-extensions with its submodules; empty fetches the pinned commit" FORCE)
        endif()
        set(${result} "${named}" PARENT_SCOPE)
        return()
    endif()

    nimb_fetch_clap_juce_extensions(fetched)
    nimb_is_clap_juce_extensions_tree("${fetched}" usable)
    if(usable)
        set(${result} "${fetched}" PARENT_SCOPE)
        return()
    endif()

    if(named)
        set(why "CLAP_JUCE_EXTENSIONS_DIR (${named}) holds no clap-juce-extensions tree with its submodules")
    else()
        set(why "CLAP_JUCE_EXTENSIONS_DIR is not set")
    endif()
    message(STATUS "CLAP: not built: ${why}, and ${NIMB_CLAP_JUCE_EXTENSIONS_REPOSITORY} could not be fetched. "
                   "Point CLAP_JUCE_EXTENSIONS_DIR at a checkout of commit ${NIMB_CLAP_JUCE_EXTENSIONS_COMMIT} "
                   "(submodules included) to build it; every other format is built.")
    set(${result} "" PARENT_SCOPE)
endfunction()

# clap_juce_extensions_plugin() links the extensions' library into the shared
# code, which would compile all of JUCE and our sources again with one more
# definition none of them reads. The processor implements none of the
# extensions' interfaces, so only the CLAP module links the library.
function(nimb_keep_clap_extensions_out_of_shared_code shared_code)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libraries ${shared_code} ${property})
        if(libraries)
            list(REMOVE_ITEM libraries clap_juce_extensions)
            set_property(TARGET ${shared_code} PROPERTY ${property} "${libraries}")
        endif()
    endforeach()
endfunction()

function(nimb_add_clap_format shared_code)
    nimb_find_clap_juce_extensions(extensions)
    if(NOT extensions)
        return()
    endif()
    message(STATUS "CLAP: clap-juce-extensions from ${extensions}")

    add_subdirectory("${extensions}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)

    clap_juce_extensions_plugin(TARGET ${shared_code}
        CLAP_ID "${NIMB_CLAP_ID}"
        CLAP_FEATURES audio-effect reverb stereo
        CLAP_MANUAL_URL "https://kalder.audio"
        CLAP_SUPPORT_URL "https://kalder.audio")

    set(clap_target ${shared_code}_CLAP)
    nimb_keep_clap_extensions_out_of_shared_code(${shared_code})
    target_link_libraries(${clap_target} PRIVATE clap_juce_extensions)

    # Our entry point wraps the wrapper's (see source/clap/ClapEntry.cpp), so
    # the wrapper's own is renamed where it is compiled.
    get_target_property(wrapper_sources clap_juce_sources INTERFACE_SOURCES)
    set_source_files_properties(${wrapper_sources} PROPERTIES
        COMPILE_DEFINITIONS "clap_entry=nimb_juce_clap_entry")
    target_sources(${clap_target} PRIVATE "${CMAKE_SOURCE_DIR}/source/clap/ClapEntry.cpp")

    if(TARGET ${shared_code}_All)
        add_dependencies(${shared_code}_All ${clap_target})
    endif()

    set(NIMB_CLAP_BUILT TRUE PARENT_SCOPE)
    set(NIMB_CLAP_JUCE_EXTENSIONS_SOURCE "${extensions}" PARENT_SCOPE)
endfunction()

if(NIMB_BUILD_CLAP)
    nimb_add_clap_format(NimbReverb)
endif()
