# Puts the labelled values (lv2:scalePoint) of every stepped parameter in the
# generated LV2 description into the parameter's own range.
#
# JUCE 7.0.5's LV2 description gives a stepped parameter its plain range
# (SPACE: lv2:minimum 0, lv2:maximum 7) but writes each label's rdf:value on
# the normalised 0-1 scale (SPACE "Plate" as 0.285714), and a host sends the
# plain value, so "Plate" would arrive as Hall. Label i of n is the value
# minimum + i x (maximum - minimum) / (n - 1); every stepped parameter of ours
# has whole-number ends and one step per label, so the values are whole numbers.
#
# Two ways in:
#   include() it and call nimb_fix_lv2_scale_points(<LV2 target>) after the
#   target exists: the fix runs after JUCE's helper has written dsp.ttl;
#   cmake -DTTL=<path to dsp.ttl> -P Lv2ScalePoints.cmake runs it on a file.

function(nimb_fix_lv2_scale_points lv2_target)
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DTTL=$<TARGET_FILE_DIR:${lv2_target}>/dsp.ttl" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        COMMENT "Placing the LV2 scale points in each parameter's own range"
        VERBATIM)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE OR NOT DEFINED TTL)
    return()
endif()

file(READ "${TTL}" text)

# CMake lists split on ";" and treat "[" and "]" specially; Turtle is full of
# them, so they travel as placeholders while the text is a list of lines.
string(REPLACE ";" "@NIMB_SEMICOLON@" text "${text}")
string(REPLACE "[" "@NIMB_OPEN@" text "${text}")
string(REPLACE "]" "@NIMB_CLOSE@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# First pass: how many labels each parameter block has.
set(block -1)
foreach(line IN LISTS lines)
    if(line MATCHES "^plug:")
        math(EXPR block "${block} + 1")
        set(labels_${block} 0)
    elseif(line MATCHES "^[ \t]*rdf:value " AND block GREATER_EQUAL 0)
        math(EXPR labels_${block} "${labels_${block}} + 1")
    endif()
endforeach()

# Second pass: each label's value from its position and the block's range.
set(block -1)
set(output "")
set(fixed 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^plug:")
        math(EXPR block "${block} + 1")
        set(label 0)
        set(minimum "")
        set(maximum "")
    elseif(line MATCHES "^[ \t]*lv2:minimum ([^ \t@]+)")
        set(minimum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*lv2:maximum ([^ \t@]+)")
        set(maximum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([ \t]*rdf:value )[^ \t@]+(.*)$" AND block GREATER_EQUAL 0)
        set(head "${CMAKE_MATCH_1}")
        set(tail "${CMAKE_MATCH_2}")
        set(count ${labels_${block}})
        if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$" OR count LESS 2)
            message(FATAL_ERROR "${TTL}: labelled values of a parameter with range '${minimum}' to '${maximum}' "
                                "and ${count} labels cannot be placed in whole numbers")
        endif()
        math(EXPR span "(${maximum} - ${minimum}) * ${label}")
        math(EXPR steps "${count} - 1")
        math(EXPR remainder "${span} % ${steps}")
        if(NOT remainder EQUAL 0)
            message(FATAL_ERROR "${TTL}: ${count} labels do not divide the range ${minimum} to ${maximum} into whole steps")
        endif()
        math(EXPR value "${minimum} + ${span} / ${steps}")
        set(line "${head}${value}${tail}")
        math(EXPR label "${label} + 1")
        math(EXPR fixed "${fixed} + 1")
    endif()
    list(APPEND output "${line}")
endforeach()

string(REPLACE ";" "\n" text "${output}")
string(REPLACE "@NIMB_SEMICOLON@" ";" text "${text}")
string(REPLACE "@NIMB_OPEN@" "[" text "${text}")
string(REPLACE "@NIMB_CLOSE@" "]" text "${text}")
file(WRITE "${TTL}" "${text}")
message(STATUS "${TTL}: ${fixed} labelled values placed in their parameters' ranges")
