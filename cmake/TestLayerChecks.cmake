# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that cmake/CheckLayers.cmake catches each hole it is there for: on a copy of the sources,
# each case plants one bad include in one room's file and the check must fail naming that file
# and that include; the copy as it is must pass.
# -DSOURCE_DIR=<top> -DWORK=<scratch folder> -DQT_GUI_DIR=<...> -DQT_WIDGETS_DIR=<...>
cmake_minimum_required(VERSION 3.25)

# room | the include planted in its first source | the trees checked
set(cases
    "core|<QString>|core"
    "core|<sys/stat.h>|core"
    "core|<filesystem>|core"
    "core|\"platform/posix/file_identity.h\"|core"
    "core/media|<unistd.h>|core"
    "core/media|<zlib.h>|core"
    "core/media|\"platform/dates/date_taken.h\"|core"
    "platform/posix|\"platform/transfer/transfer_group.h\"|platform"
    "platform/posix|\"platform/journal/sort_journal.h\"|platform"
    "platform/posix|<QString>|platform"
    "platform/dates|\"platform/search/directory_search.h\"|platform"
    "platform/dates|<exiv2/exiv2.hpp>|platform"
    "platform/dates/worker|<QString>|platform"
    "platform/dates/worker|\"platform/desktop/ui_text_translated.h\"|platform"
    "platform/search|\"platform/transfer/transfer_group.h\"|platform"
    "platform/search|\"../transfer/transfer_group.h\"|platform"
    "platform/transfer|\"platform/search/directory_search.h\"|platform"
    "platform/transfer|\"platform/elsewhere/thing.h\"|platform"
    "platform/transfer|<xxhash.h>|platform"
    "platform/journal|\"platform/dates/date_taken.h\"|platform"
    "platform/journal|\"platform/search/directory_search.h\"|platform"
    "platform/desktop|<QWidget>|platform"
    "platform/desktop|\"forms/main_form.h\"|platform"
    "commands|\"forms/main_form.h\"|commands"
    "commands|\"cli/cli_request.h\"|commands"
    "commands|<QComboBox>|commands"
    "commands|<QtWidgets/QWidget>|commands"
    "commands|\"platform/dates/worker/sandbox.h\"|commands"
    "commands|\"platform/desktop/ui_text_translated.h\"|commands"
    "commands|\"text/failure_text.h\"|commands"
    "commands|<QString>|commands"
    "text|\"forms/main_form.h\"|text"
    "text|\"cli/cli_request.h\"|text"
    "text|<QWidget>|text"
    "cli|\"forms/main_form.h\"|cli"
    "cli|<QWidget>|cli"
    "cli|<QGuiApplication>|cli"
    "forms|\"cli/cli_request.h\"|forms")

set(tree "${WORK}/tree")
file(REMOVE_RECURSE "${WORK}")
foreach(top core platform commands text cli forms)
    file(COPY "${SOURCE_DIR}/${top}" DESTINATION "${tree}" FILES_MATCHING PATTERN "*.h"
                                                                          PATTERN "*.cpp")
endforeach()

function(run_check trees out_status out_output)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} "-DTREES=${trees}"
                            -DQT_GUI_DIR=${QT_GUI_DIR} -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}
                            -P "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_status} "${status}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(faults "")
run_check("core|platform|commands|text|cli|forms" status output)
if(NOT status EQUAL 0)
    string(APPEND faults "the untouched copy fails:\n${output}\n")
endif()

foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 room)
    list(GET fields 1 include)
    list(GET fields 2 trees)
    file(GLOB files RELATIVE "${tree}" "${tree}/${room}/*.cpp")
    list(SORT files)
    list(GET files 0 file)
    file(READ "${tree}/${file}" original)
    file(APPEND "${tree}/${file}" "#include ${include}\n")
    run_check("${trees}" status output)
    file(WRITE "${tree}/${file}" "${original}")
    string(FIND "${output}" "${file}: includes ${include}" named)
    if(status EQUAL 0 OR named EQUAL -1)
        string(APPEND faults "${room}: #include ${include} in ${file} not caught:\n${output}\n")
    endif()
endforeach()

# A source in a folder the table doesn't know.
file(WRITE "${tree}/platform/stray/stray.cpp" "#include \"core/result.h\"\n")
run_check("platform" status output)
string(FIND "${output}" "platform/stray/stray.cpp: in no room" named)
if(status EQUAL 0 OR named EQUAL -1)
    string(APPEND faults "a source in no room not caught:\n${output}\n")
endif()

file(REMOVE_RECURSE "${WORK}")
if(faults)
    message(FATAL_ERROR "${faults}")
endif()
list(LENGTH cases count)
message(STATUS "layer checks: each of ${count} planted includes and a stray room caught")
