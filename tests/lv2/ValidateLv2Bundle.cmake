# Validates an LV2 bundle's description against LV2's own schemas, as
# Debian's lv2_validate does: sord_validate over every schema file of the
# installed LV2 vocabularies (lv2-dev) and the bundle's Turtle files.
# (lv2_validate itself breaks on bundle folders with spaces in their names.)
#
#   cmake -DBUNDLE=<bundle folder> [-DLV2_SCHEMAS=/usr/lib/lv2] [-DVERSION=X.Y.Z] -P ValidateLv2Bundle.cmake
#
# With VERSION, the plug-in's lv2:minorVersion and lv2:microVersion must be Y
# and Z in both the manifest (where hosts compare installed versions) and dsp.ttl.
#
# Passes on "Found 0 errors"; exits 77 (CTest's skip) when sord_validate or
# the LV2 vocabularies are missing.

if(DEFINED VERSION)
    if(NOT VERSION MATCHES "^[0-9]+\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "VERSION ${VERSION} is not X.Y.Z")
    endif()
    set(stated "\tlv2:minorVersion ${CMAKE_MATCH_1} ;\n\tlv2:microVersion ${CMAKE_MATCH_2} ;")
    foreach(file IN ITEMS manifest.ttl dsp.ttl)
        file(READ "${BUNDLE}/${file}" text)
        string(FIND "${text}" "${stated}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${BUNDLE}/${file} does not state version ${VERSION} as lv2:minorVersion and lv2:microVersion")
        endif()
    endforeach()
endif()

if(NOT DEFINED LV2_SCHEMAS)
    set(LV2_SCHEMAS /usr/lib/lv2)
endif()

find_program(SORD_VALIDATE sord_validate)
# Only the bundles that define LV2's vocabularies (and its shared schemas):
# plug-ins installed beside them describe themselves with vocabularies of
# their own, which would fail the check for them, not for the bundle under test.
file(GLOB bundles LIST_DIRECTORIES true "${LV2_SCHEMAS}/*.lv2")
set(schemas "")
foreach(bundle IN LISTS bundles)
    get_filename_component(name "${bundle}" NAME)
    file(READ "${bundle}/manifest.ttl" manifest LIMIT 65536)
    # A vocabulary's manifest describes a subject under LV2's own namespace.
    if(name STREQUAL "schemas.lv2" OR manifest MATCHES "(^|\n)<http://lv2plug\\.in/ns/")
        file(GLOB ttl "${bundle}/*.ttl")
        list(APPEND schemas ${ttl})
    endif()
endforeach()
if(NOT SORD_VALIDATE OR NOT EXISTS "${LV2_SCHEMAS}/core.lv2/lv2core.ttl")
    message("SKIP: sord_validate (sordi) or the LV2 vocabularies (lv2-dev) are not installed; scripts/setup.sh installs both")
    cmake_language(EXIT 77)
endif()

file(GLOB description "${BUNDLE}/*.ttl")
if(NOT description)
    message(FATAL_ERROR "${BUNDLE} holds no Turtle files")
endif()

execute_process(COMMAND "${SORD_VALIDATE}" ${schemas} ${description}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE failed)
if(failed OR NOT report MATCHES "Found 0 errors")
    message(FATAL_ERROR "${BUNDLE} does not validate:\n${report}")
endif()
string(REGEX MATCH "Found 0 errors[^\n]*" summary "${report}")
message(STATUS "${BUNDLE}: ${summary}")
