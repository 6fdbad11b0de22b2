# JUCE set-up shared by every target of the project.

find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE links the system codecs and curl instead of JUCE's bundled copies.
if(UNIX AND NOT APPLE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(NIMB_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        libcurl flac vorbis vorbisenc vorbisfile ogg)
endif()

set(NIMB_LV2_URI "https://kalder.audio/plugins/nimb-reverb")

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(NIMB_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
endif()

# Configures the plug-in's shared-code library so that everything linking it
# (format wrappers, tests, tools, benchmarks) compiles against the same JUCE
# configuration and reaches the module headers.
function(nimb_configure_shared_code target)
    target_compile_definitions(${target}
        PUBLIC
            # Debian's JUCE drops the LV2URI argument; the wrapper reads this macro.
            "JucePlugin_LV2URI=\"${NIMB_LV2_URI}\""
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
            # Hosting lets the tests load the built bundles the way a host does.
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1)

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags)

    if(TARGET PkgConfig::NIMB_SYSTEM_LIBS)
        target_link_libraries(${target} PUBLIC PkgConfig::NIMB_SYSTEM_LIBS)
    endif()

    # Consumers other than JUCE's own wrappers get the module include paths the
    # same way the wrappers do.
    add_library(${target}_consumer INTERFACE)
    target_include_directories(${target}_consumer INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_link_libraries(${target}_consumer INTERFACE ${target})
endfunction()

# A command-line program or test linked against the shared JUCE library.
function(nimb_add_juce_executable target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE NimbReverb_consumer)
    target_compile_options(${target} PRIVATE ${NIMB_WARNING_FLAGS})
endfunction()

# JUCE writes an LV2 description that puts labelled values on the wrong scale
# and fails validation; a build step after JUCE's own corrects it. It is
# attached once the whole top-level directory is read, when the LV2 target exists.
include(${CMAKE_CURRENT_LIST_DIR}/Lv2Description.cmake)
function(nimb_fix_lv2_description_if_built)
    if(TARGET NimbReverb_LV2)
        nimb_fix_lv2_description(NimbReverb_LV2)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nimb_fix_lv2_description_if_built)
