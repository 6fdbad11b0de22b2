# Makes the Debian package's changelog from the newest entry of CHANGELOG.md.
# Run at build time by NimbInstall.cmake:
#
#   cmake -DCHANGELOG=CHANGELOG.md -DTEMPLATE=packaging/changelog.in -DOUTPUT=changelog
#         -DVERSION=1.2.3 -DMAINTAINER="Name <address>" -P NimbInstallChangelog.cmake
#
# CHANGELOG.md is kept by hand, newest entry first. An entry is
#
#   ## VERSION - YYYY-MM-DD
#   ### Area
#   - A change, which may go on over several lines,
#     each continuation indented by two spaces.
#
# and becomes, in the template's Debian changelog paragraph,
#
#   * Area:
#     - A change, which may go on over several lines, each continuation
#       indented by two spaces.
#
# wrapped to 79 columns, with the entry's date (midnight UTC) as the
# paragraph's date, so the package says when the change was written down,
# not when it was built. The newest entry must be the project's VERSION, and
# any line the layout above does not know stops the build, naming it.

foreach(input CHANGELOG TEMPLATE OUTPUT VERSION MAINTAINER)
    if(NOT DEFINED ${input} OR "${${input}}" STREQUAL "")
        message(FATAL_ERROR "NimbInstallChangelog.cmake needs -D${input}=...")
    endif()
endforeach()

# Stand-ins for the characters CMake lists treat specially: semicolons separate
# elements, square brackets join them.
string(ASCII 26 semicolon_mark)
string(ASCII 27 open_mark)
string(ASCII 28 close_mark)

# Appends `text` to the variable `out` as a Debian changelog item: `first`
# before its first line, `rest` before every further one, words wrapped so
# that no line passes 79 columns. Semicolons and brackets are kept.
function(nimb_wrap_item out text first rest)
    string(REPLACE ";" "${semicolon_mark}" text "${text}")
    string(REPLACE "[" "${open_mark}" text "${text}")
    string(REPLACE "]" "${close_mark}" text "${text}")
    string(REGEX REPLACE "[ \t]+" ";" words "${text}")
    set(result "${${out}}")
    set(line "${first}")
    set(line_has_word FALSE)
    foreach(word IN LISTS words)
        if(word STREQUAL "")
            continue()
        endif()
        string(LENGTH "${line} ${word}" candidate_length)
        if(line_has_word AND candidate_length GREATER 79)
            string(APPEND result "${line}\n")
            set(line "${rest}${word}")
        elseif(line_has_word)
            string(APPEND line " ${word}")
        else()
            string(APPEND line "${word}")
        endif()
        set(line_has_word TRUE)
    endforeach()
    string(APPEND result "${line}\n")
    string(REPLACE "${semicolon_mark}" ";" result "${result}")
    string(REPLACE "${open_mark}" "[" result "${result}")
    string(REPLACE "${close_mark}" "]" result "${result}")
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The days from 1970-01-01 to a date of the proleptic Gregorian calendar
# (H. Hinnant's days_from_civil).
function(nimb_days_since_epoch out year month day)
    # Leading zeros would read as octal in math().
    string(REGEX REPLACE "^0+([0-9])" "\\1" month "${month}")
    string(REGEX REPLACE "^0+([0-9])" "\\1" day "${day}")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    if(month GREATER 2)
        math(EXPR shifted_month "${month} - 3")
    else()
        math(EXPR shifted_month "${month} + 9")
    endif()
    math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${out} ${days} PARENT_SCOPE)
endfunction()

# One list element per line: the text's own semicolons and square brackets
# (which would join elements) are set aside first and put back per line.
file(READ "${CHANGELOG}" text)
string(REPLACE ";" "${semicolon_mark}" text "${text}")
string(REPLACE "[" "${open_mark}" text "${text}")
string(REPLACE "]" "${close_mark}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(state before)   # before the newest entry, in it, or after it
set(line_number 0)
set(entry_version "")
set(changes "")
set(item "")        # the bullet being read, continuation lines joined
set(area "")
set(items_in_entry 0)

macro(nimb_flush_item)
    if(NOT item STREQUAL "")
        string(REPLACE "`" "" item "${item}")
        if(area STREQUAL "")
            nimb_wrap_item(changes "${item}" "  * " "    ")
        else()
            nimb_wrap_item(changes "${item}" "    - " "      ")
        endif()
        math(EXPR items_in_entry "${items_in_entry} + 1")
        set(item "")
    endif()
endmacro()

foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REPLACE "${semicolon_mark}" ";" line "${line}")
    string(REPLACE "${open_mark}" "[" line "${line}")
    string(REPLACE "${close_mark}" "]" line "${line}")
    if(line MATCHES "^## ")
        if(state STREQUAL "in")
            set(state after)
            break()
        endif()
        if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.~+-]*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
            message(FATAL_ERROR "${CHANGELOG}:${line_number}: a version heading reads '## VERSION - YYYY-MM-DD', not '${line}'")
        endif()
        set(entry_version "${CMAKE_MATCH_1}")
        set(entry_year "${CMAKE_MATCH_2}")
        set(entry_month "${CMAKE_MATCH_3}")
        set(entry_day "${CMAKE_MATCH_4}")
        set(state in)
        continue()
    endif()
    if(NOT state STREQUAL "in")
        continue()
    endif()

    if(line MATCHES "^### +(.+)$")
        nimb_flush_item()
        set(area "${CMAKE_MATCH_1}")
        string(REPLACE "`" "" area "${area}")
        if(NOT changes STREQUAL "")
            string(APPEND changes "\n")
        endif()
        nimb_wrap_item(changes "${area}:" "  * " "    ")
    elseif(line MATCHES "^- +(.+)$")
        nimb_flush_item()
        set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  +([^ ].*)$" AND NOT item STREQUAL "")
        string(APPEND item " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*$")
        nimb_flush_item()
    else()
        message(FATAL_ERROR "${CHANGELOG}:${line_number}: inside an entry only '### Area' headings, '- ' items "
                            "and their continuation lines (indented two spaces) are known, not '${line}'")
    endif()
endforeach()
nimb_flush_item()

if(entry_version STREQUAL "")
    message(FATAL_ERROR "${CHANGELOG} holds no entry ('## VERSION - YYYY-MM-DD')")
endif()
if(NOT entry_version STREQUAL VERSION)
    message(FATAL_ERROR "The newest entry of ${CHANGELOG} is ${entry_version}, but the project is ${VERSION}: "
                        "write down what ${VERSION} changes in a new entry at its top")
endif()
if(items_in_entry EQUAL 0)
    message(FATAL_ERROR "The entry for ${entry_version} in ${CHANGELOG} lists no change")
endif()
if(entry_month LESS 1 OR entry_month GREATER 12 OR entry_day LESS 1 OR entry_day GREATER 31)
    message(FATAL_ERROR "${CHANGELOG}: ${entry_year}-${entry_month}-${entry_day} is no date")
endif()

nimb_days_since_epoch(days ${entry_year} ${entry_month} ${entry_day})
math(EXPR weekday "(${days} + 4) % 7") # 1970-01-01 was a Thursday
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekday_names ${weekday} weekday_name)
string(REGEX REPLACE "^0" "" month_index "${entry_month}")
math(EXPR month_index "${month_index} - 1")
list(GET month_names ${month_index} month_name)

set(NIMB_VERSION "${VERSION}")
set(NIMB_MAINTAINER "${MAINTAINER}")
set(NIMB_CHANGELOG_DATE "${weekday_name}, ${entry_day} ${month_name} ${entry_year} 00:00:00 +0000")
string(REGEX REPLACE "\n+$" "" NIMB_CHANGES "${changes}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
