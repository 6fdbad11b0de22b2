# What a Windows build from Debian's JUCE needs (see cmake/toolchains/ and
# scripts/build-windows.sh).
#
# Debian's JUCE source leaves out JUCE's bundled PNG, JPEG, FLAC, Ogg and zlib
# code, and Debian ships MinGW builds of zlib only. So:
# - zlib comes from libz-mingw-w64-dev;
# - the shipped formats already build without FLAC and Ogg Vorbis;
# - the graphics module is compiled from a copy of its own source, written at
#   configure time, that leaves out the PNG and JPEG loaders. Their formats
#   then know no files: loading such an image gives a null image and writing
#   one returns false (source/windows/ImageFormatsWithoutCodecs.cpp). The
#   plug-ins draw everything themselves and load no image files.
# Only the plug-ins and the tests in tests/windows are built; the tools, the
# other tests and the benchmarks read and write files in ways that stay
# Linux-only (the top-level CMakeLists.txt skips them).

if(NOT WIN32)
    return()
endif()

target_link_libraries(juce_core INTERFACE z)

# The tests' JUCE library goes without the codecs too.
list(APPEND NIMB_HOSTING_DEFINITIONS ${NIMB_SHIPPED_ONLY_DEFINITIONS})

function(nimb_graphics_without_image_codecs)
    get_target_property(module_path juce_graphics INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_path}/juce_graphics/juce_graphics.cpp")
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "no ${original} to build the graphics module from")
    endif()
    file(READ "${original}" text)
    foreach(loader PNG JPEG)
        set(include_line "#include \"image_formats/juce_${loader}Loader.cpp\"")
        string(FIND "${text}" "${include_line}" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "${original} no longer includes the ${loader} loader as expected")
        endif()
        string(REPLACE "${include_line}" "" text "${text}")
    endforeach()
    string(APPEND text "\n#include \"${CMAKE_SOURCE_DIR}/source/windows/ImageFormatsWithoutCodecs.cpp\"\n")

    set(copy "${CMAKE_BINARY_DIR}/juce_graphics_without_image_codecs.cpp")
    file(CONFIGURE OUTPUT "${copy}" CONTENT "${text}" @ONLY)
    # The copy's relative includes name files beside the original.
    set_source_files_properties("${copy}"
        PROPERTIES INCLUDE_DIRECTORIES "${module_path}/juce_graphics")

    get_target_property(sources juce_graphics INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${original}$" "${copy}")
    set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
nimb_graphics_without_image_codecs()
