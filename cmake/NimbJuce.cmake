# JUCE set-up shared by every target of the project.
#
# Two JUCE libraries are built from the same configuration. The plug-in's
# shared code (NimbReverb) is what the shipped formats link: no plug-in
# hosting and no audio file codecs, which the plug-ins never use (the hosting
# code alone exported some 300 LV2 host library symbols from every plug-in, and
# the codecs made the package depend on FLAC, Vorbis and Ogg). nimb_juce_hosting adds
# both for the tests, tools and benchmarks, which load the built bundles as a
# host does and read and write audio files. Our own sources compile once, into
# objects both libraries take.

find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE links the system codecs and curl instead of JUCE's bundled copies.
if(UNIX AND NOT APPLE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(NIMB_CURL REQUIRED IMPORTED_TARGET libcurl)
    pkg_check_modules(NIMB_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
endif()

set(NIMB_LV2_URI "https://kalder.audio/plugins/nimb-reverb")

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(NIMB_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
endif()

# What the shipped formats leave out; the hosting library has them.
set(NIMB_SHIPPED_ONLY_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
set(NIMB_HOSTING_DEFINITIONS
    # Hosting lets the tests load the built bundles the way a host does.
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1)

# Configures the plug-in's shared-code library, whose settings the format
# wrappers and the hosting library (with its tests, tools and benchmarks) take
# up, so all compile against the same JUCE configuration.
function(nimb_configure_shared_code target)
    target_compile_definitions(${target}
        PUBLIC
            # Debian's JUCE drops the LV2URI argument; the wrapper reads this macro.
            "JucePlugin_LV2URI=\"${NIMB_LV2_URI}\""
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            # The Standalone offers JACK beside ALSA; JUCE opens libjack when it runs.
            JUCE_JACK=1
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            ${NIMB_SHIPPED_ONLY_DEFINITIONS})

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags)

    if(TARGET PkgConfig::NIMB_CURL)
        target_link_libraries(${target} PUBLIC PkgConfig::NIMB_CURL)
    endif()
endfunction()

# The definitions of the shared code's compile, less the shipped-only ones.
function(nimb_shared_code_definitions shared_code property result)
    list(JOIN NIMB_SHIPPED_ONLY_DEFINITIONS "|" shipped_only)
    set(${result}
        "$<FILTER:$<TARGET_GENEX_EVAL:${shared_code},$<TARGET_PROPERTY:${shared_code},${property}>>,EXCLUDE,^(${shipped_only})$>"
        PARENT_SCOPE)
endfunction()

# Our sources as objects compiled exactly as the shared code's own sources
# would be, so the shipped formats and the hosting library share them.
function(nimb_add_plugin_objects target shared_code)
    add_library(${target} OBJECT ${ARGN})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${shared_code},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_GENEX_EVAL:${shared_code},$<TARGET_PROPERTY:${shared_code},COMPILE_DEFINITIONS>>)
    target_compile_options(${target} PRIVATE
        $<TARGET_GENEX_EVAL:${shared_code},$<TARGET_PROPERTY:${shared_code},COMPILE_OPTIONS>>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    target_sources(${shared_code} PRIVATE $<TARGET_OBJECTS:${target}>)
endfunction()

# The JUCE library of the tests, tools and benchmarks: the shared code's
# configuration with hosting and the codecs, around the same objects of ours.
# NimbReverb_consumer is what they link.
function(nimb_add_hosting_library target shared_code objects)
    add_library(${target} STATIC $<TARGET_OBJECTS:${objects}>)
    nimb_shared_code_definitions(${shared_code} COMPILE_DEFINITIONS private_definitions)
    nimb_shared_code_definitions(${shared_code} INTERFACE_COMPILE_DEFINITIONS public_definitions)
    target_compile_definitions(${target}
        PRIVATE ${private_definitions}
        PUBLIC ${public_definitions} ${NIMB_HOSTING_DEFINITIONS})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${shared_code},INCLUDE_DIRECTORIES>)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_dsp
            juce::juce_gui_extra
            juce::juce_audio_plugin_client_utils
        PUBLIC
            juce::juce_recommended_config_flags)
    # The image libraries JUCE's plug-in targets link by themselves.
    foreach(system_libraries IN ITEMS PkgConfig::NIMB_CURL PkgConfig::NIMB_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        if(TARGET ${system_libraries})
            target_link_libraries(${target} PUBLIC ${system_libraries})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    # Consumers get the module include paths the same way the wrappers do.
    add_library(${shared_code}_consumer INTERFACE)
    target_include_directories(${shared_code}_consumer INTERFACE
        $<TARGET_PROPERTY:${shared_code},INCLUDE_DIRECTORIES>)
    target_link_libraries(${shared_code}_consumer INTERFACE ${target})
endfunction()

# A command-line program or test linked against the hosting JUCE library.
function(nimb_add_juce_executable target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE NimbReverb_consumer)
    target_compile_options(${target} PRIVATE ${NIMB_WARNING_FLAGS})
endfunction()

# A shipped format's binary exports its format's entry points and nothing
# else, links only the libraries it calls, and leaves out code nothing reaches.
function(nimb_export_only_entry_points target)
    set(map "${CMAKE_BINARY_DIR}/exports/${target}.map")
    list(JOIN ARGN "; " symbols)
    file(CONFIGURE OUTPUT "${map}" CONTENT "{\n  global: ${symbols};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${map}" LINKER:--gc-sections LINKER:--as-needed)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()

function(nimb_make_shipped_formats_lean shared_code)
    # The sanitizers' runtimes find instrumented code through symbols of its own.
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NIMB_SANITIZE OR NIMB_BUILD_FUZZERS)
        return()
    endif()
    if(TARGET ${shared_code}_VST3)
        nimb_export_only_entry_points(${shared_code}_VST3 GetPluginFactory ModuleEntry ModuleExit)
    endif()
    if(TARGET ${shared_code}_LV2)
        nimb_export_only_entry_points(${shared_code}_LV2 lv2_descriptor lv2ui_descriptor)
    endif()
    if(TARGET ${shared_code}_CLAP)
        nimb_export_only_entry_points(${shared_code}_CLAP clap_entry)
    endif()
    if(TARGET ${shared_code}_Standalone)
        target_link_options(${shared_code}_Standalone PRIVATE LINKER:--gc-sections LINKER:--as-needed)
    endif()
endfunction()

# JUCE writes an LV2 description that puts labelled values on the wrong scale
# and fails validation; a build step after JUCE's own corrects it. It is
# attached once the whole top-level directory is read, when the LV2 target exists.
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Description.cmake)
function(nimb_finish_shipped_formats)
    if(TARGET NimbReverb_LV2)
        nimb_fix_lv2_description(NimbReverb_LV2)
    endif()
    nimb_make_shipped_formats_lean(NimbReverb)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nimb_finish_shipped_formats)
