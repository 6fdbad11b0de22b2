# Corrects the LV2 description that JUCE 7.0.5 writes into the bundle, so that
# it tells hosts what the plug-in does and validates against LV2's own
# schemas (sord_validate, as Debian's lv2_validate runs it):
#
# dsp.ttl
#   - Labelled values (lv2:scalePoint) in each parameter's own range. JUCE
#     gives a stepped parameter its plain range (SPACE: 0 to 7) but writes each
#     label's rdf:value on the normalised 0-1 scale (SPACE "Plate" as 0.285714),
#     and a host sends the plain value, so "Plate" would arrive as Hall. Label i
#     of n is minimum + i x (maximum - minimum) / (n - 1); every stepped
#     parameter of ours has whole-number ends and one step per label.
#   - Every parameter stays atom:Float, toggles (FREEZE, BYPASS) and choices
#     included: JUCE's wrapper sends the host every value, the plug-in's own
#     changes too, as a float, and a value must come in the type the
#     description promises (a host may drop one that does not). Their labelled
#     values still name each setting. JUCE also marks them with
#     lv2:portProperty enumeration and toggled, which belong to ports only, so
#     those lines go.
#   - The plug-in is also a doap:Project, the subject doap:maintainer and
#     doap:release describe; the maintainer's mailbox JUCE leaves empty ("<>",
#     which is the description file itself) is left out.
# ui.ttl
#   - ui:noUserResize is a feature, not extension data, and opts:interface is
#     extension data, not a feature; each is left only where it belongs.
# manifest.ttl
#   - The state key by which each preset recalls its host program is a defined,
#     labelled property.
#   - The plug-in's version (lv2:minorVersion, lv2:microVersion, as JUCE writes
#     them into dsp.ttl from the project's version) is in the manifest too, where
#     LV2 requires it: a host that finds the plug-in installed twice (~/.lv2 and
#     /usr/lib/lv2) loads the newer one by it without reading further.
#
# Two ways in: include() it and call nimb_fix_lv2_description(<LV2 target>)
# once the target exists, which runs the corrections after JUCE's helper has
# written the bundle; or cmake -DBUNDLE=<bundle folder> -P Lv2Description.cmake.

function(nimb_fix_lv2_description lv2_target)
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DBUNDLE=$<TARGET_FILE_DIR:${lv2_target}>" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        COMMENT "Correcting the LV2 description JUCE wrote"
        VERBATIM)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE OR NOT DEFINED BUNDLE)
    return()
endif()

# CMake lists split on ";" and treat "[" and "]" specially; Turtle is full of
# them, so they travel as placeholders while a file is a list of lines.
function(nimb_read_turtle_lines file result)
    file(READ "${file}" text)
    string(REPLACE ";" "@NIMB_SEMICOLON@" text "${text}")
    string(REPLACE "[" "@NIMB_OPEN@" text "${text}")
    string(REPLACE "]" "@NIMB_CLOSE@" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${result} "${lines}" PARENT_SCOPE)
endfunction()

function(nimb_write_turtle_lines file lines)
    string(REPLACE ";" "\n" text "${lines}")
    string(REPLACE "@NIMB_SEMICOLON@" ";" text "${text}")
    string(REPLACE "@NIMB_OPEN@" "[" text "${text}")
    string(REPLACE "@NIMB_CLOSE@" "]" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

set(enumeration_line "^\tlv2:portProperty lv2:enumeration @NIMB_SEMICOLON@$")
set(toggle_line "^\tlv2:portProperty lv2:enumeration , lv2:toggled @NIMB_SEMICOLON@$")

function(nimb_correct_plugin_description file)
    nimb_read_turtle_lines("${file}" lines)

    # First pass: per parameter block, how many labels it has.
    set(block -1)
    foreach(line IN LISTS lines)
        if(line MATCHES "^plug:")
            math(EXPR block "${block} + 1")
            set(labels_${block} 0)
        elseif(line MATCHES "^<")
            set(block -1)
        elseif(block GREATER_EQUAL 0 AND line MATCHES "^[ \t]*rdf:value ")
            math(EXPR labels_${block} "${labels_${block}} + 1")
        endif()
    endforeach()

    # Second pass: each label's value from its position and the block's range,
    # and the plug-in's own lines.
    set(block -1)
    set(output "")
    set(placed 0)
    foreach(line IN LISTS lines)
        if(line MATCHES "^plug:")
            math(EXPR block "${block} + 1")
            set(label 0)
            set(minimum "")
            set(maximum "")
        elseif(line MATCHES "^<")
            set(block -1)
        elseif(block LESS 0)
            if(line STREQUAL "\ta lv2:Plugin @NIMB_SEMICOLON@")
                # Hosts file it under reverbs; the binary carries JUCE under
                # the GPL, so the plug-in is GPL-3.0-or-later.
                set(line "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project @NIMB_SEMICOLON@\n\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> @NIMB_SEMICOLON@")
            elseif(line MATCHES "^[ \t]*foaf:mbox <> @NIMB_SEMICOLON@$")
                continue()
            endif()
        elseif(line MATCHES "${toggle_line}" OR line MATCHES "${enumeration_line}")
            continue()
        elseif(line MATCHES "^[ \t]*lv2:minimum ([^ \t@]+)")
            set(minimum "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[ \t]*lv2:maximum ([^ \t@]+)")
            set(maximum "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^([ \t]*rdf:value )[^ \t@]+(.*)$")
            set(head "${CMAKE_MATCH_1}")
            set(tail "${CMAKE_MATCH_2}")
            set(count ${labels_${block}})
            if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$" OR count LESS 2)
                message(FATAL_ERROR "${file}: labelled values of a parameter with range '${minimum}' to '${maximum}' "
                                    "and ${count} labels cannot be placed in whole numbers")
            endif()
            math(EXPR span "(${maximum} - ${minimum}) * ${label}")
            math(EXPR steps "${count} - 1")
            math(EXPR remainder "${span} % ${steps}")
            if(NOT remainder EQUAL 0)
                message(FATAL_ERROR "${file}: ${count} labels do not divide the range ${minimum} to ${maximum} into whole steps")
            endif()
            math(EXPR value "${minimum} + ${span} / ${steps}")
            set(line "${head}${value}${tail}")
            math(EXPR label "${label} + 1")
            math(EXPR placed "${placed} + 1")
        endif()
        list(APPEND output "${line}")
    endforeach()

    nimb_write_turtle_lines("${file}" "${output}")
    message(STATUS "${file}: ${placed} labelled values placed in their parameters' ranges")
endfunction()

function(nimb_correct_ui_description file)
    nimb_read_turtle_lines("${file}" lines)
    set(list_name "")
    set(output "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^\tlv2:([A-Za-z]+)$")
            set(list_name "${CMAKE_MATCH_1}")
        elseif(list_name STREQUAL "extensionData" AND line MATCHES "^\t\tui:noUserResize ,$")
            continue()
        elseif(list_name STREQUAL "optionalFeature" AND line MATCHES "^\t\topts:interface ,$")
            continue()
        endif()
        list(APPEND output "${line}")
    endforeach()
    nimb_write_turtle_lines("${file}" "${output}")
endfunction()

# The plug-in's version as dsp.ttl gives it, written after the manifest's
# "a lv2:Plugin" line when the manifest has none.
function(nimb_version_into_manifest manifest plugin_description)
    file(READ "${plugin_description}" description)
    if(NOT description MATCHES "\tlv2:minorVersion ([0-9]+) ;\n\tlv2:microVersion ([0-9]+) ;")
        message(FATAL_ERROR "${plugin_description} states no lv2:minorVersion and lv2:microVersion")
    endif()
    set(version "\tlv2:minorVersion ${CMAKE_MATCH_1} ;\n\tlv2:microVersion ${CMAKE_MATCH_2} ;\n")
    file(READ "${manifest}" text)
    if(text MATCHES "lv2:minorVersion")
        return()
    endif()
    string(REGEX REPLACE "(\ta lv2:Plugin ;\n)" "\\1${version}" text "${text}")
    file(WRITE "${manifest}" "${text}")
endfunction()

function(nimb_correct_manifest file)
    file(READ "${file}" text)
    if(NOT text MATCHES "<([^>]+):Program>")
        return()
    endif()
    set(program "${CMAKE_MATCH_1}:Program")
    if(text MATCHES "<${program}>\n\ta rdf:Property")
        return()
    endif()

    string(REGEX REPLACE "(@prefix xsd:)" "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\\1" text "${text}")
    string(APPEND text "\n<${program}>\n"
                       "\ta rdf:Property ;\n"
                       "\trdfs:label \"program\" ;\n"
                       "\trdfs:comment \"The host program a preset recalls: 0 is Default, the others the factory presets.\" ;\n"
                       "\trdfs:range xsd:int .\n")
    file(WRITE "${file}" "${text}")
endfunction()

nimb_correct_plugin_description("${BUNDLE}/dsp.ttl")
if(EXISTS "${BUNDLE}/ui.ttl")
    nimb_correct_ui_description("${BUNDLE}/ui.ttl")
endif()
nimb_correct_manifest("${BUNDLE}/manifest.ttl")
nimb_version_into_manifest("${BUNDLE}/manifest.ttl" "${BUNDLE}/dsp.ttl")
