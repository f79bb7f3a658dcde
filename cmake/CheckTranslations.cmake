# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the sources hold a text the translation does not: runs lupdate, as the
# update_translations target does, on a copy of each .ts and compares. A new text comes out as an
# unfinished message, a text gone from the sources as a message dropped; an unfinished message
# already in the file fails too.
# -DLUPDATE=<program> -DTS_FILES=<a|b> -DOPTIONS=<lupdate options, | between> -DWORK=<folder>
# -DOPTIONS_<file's name without .ts>=<that file's own options, | between>
string(REPLACE "|" ";" ts_files "${TS_FILES}")
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(faults "")
foreach(ts IN LISTS ts_files)
    get_filename_component(name "${ts}" NAME)
    get_filename_component(stem "${ts}" NAME_WE)
    string(REPLACE "|" ";" own "${OPTIONS_${stem}}")
    file(READ "${ts}" committed)
    if(committed MATCHES "type=\"(unfinished|vanished|obsolete)\"")
        string(APPEND faults "${name}: a message is ${CMAKE_MATCH_1}\n")
    endif()
    file(COPY "${ts}" DESTINATION "${WORK}")
    execute_process(COMMAND "${LUPDATE}" ${options} ${own} -ts "${WORK}/${name}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        string(APPEND faults "${name}: lupdate failed (${status}): ${output}\n")
        continue()
    endif()
    file(READ "${WORK}/${name}" updated)
    if(NOT updated STREQUAL committed)
        execute_process(COMMAND diff -u "${ts}" "${WORK}/${name}" OUTPUT_VARIABLE difference)
        string(APPEND faults "${name} differs from the sources' texts; build the "
                             "update_translations target and translate:\n${difference}\n")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "${faults}")
endif()
message(STATUS "translations: every text of the sources is translated")
