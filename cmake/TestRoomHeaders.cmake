# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that a room's library finds only the headers of the rooms it links
# (cmake/RoomHeaders.cmake): for each case a one-line source that includes a header is compiled with that library's include
# paths; a header of a linked room must compile, one of any other room must not be found.
# -DCXX=<compiler> -DWORK=<scratch folder> -DINCLUDES_<target>=<folders, | between>
cmake_minimum_required(VERSION 3.25)

# target | header | found or hidden
set(cases
    "brelk_core|core/result.h|found"
    "brelk_core|platform/posix/file_identity.h|hidden"
    "brelk_core|core/media/byte_source.h|hidden"
    "brelk_media|core/media/byte_source.h|found"
    "brelk_posix|platform/posix/file_identity.h|found"
    "brelk_posix|platform/transfer/transfer_observer.h|hidden"
    "brelk_dates|platform/dates/worker/sandbox.h|hidden"
    "brelk_search|platform/transfer/transfer_observer.h|hidden"
    "brelk_transfer|platform/search/directory_entries.h|hidden"
    "brelk_journal|platform/transfer/transfer_observer.h|found"
    "brelk_journal|platform/search/directory_entries.h|hidden"
    "brelk_commands|platform/journal/sort_journal.h|found"
    "brelk_commands|forms/chosen_folder.h|hidden"
    "brelk_commands|cli/cli_commands.h|hidden"
    "brelk_commands|core/media/byte_source.h|hidden"
    "brelk_commands|platform/desktop/ui_text_translated.h|hidden"
    "brelk_commands|text/failure_text.h|hidden"
    "brelk_text|commands/sort_summary.h|found"
    "brelk_text|platform/desktop/ui_text_translated.h|found"
    "brelk_text|cli/cli_commands.h|hidden"
    "brelk_cli|text/sort_summary_text.h|found"
    "brelk_cli|cli/cli_commands.h|found"
    "brelk_cli|forms/chosen_folder.h|hidden")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(faults "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 target)
    list(GET fields 1 header)
    list(GET fields 2 expected)
    if(NOT DEFINED INCLUDES_${target})
        message(FATAL_ERROR "no include paths given for ${target}")
    endif()
    string(REPLACE "|" ";" folders "${INCLUDES_${target}}")
    set(flags "")
    foreach(folder IN LISTS folders)
        list(APPEND flags "-I${folder}")
    endforeach()
    math(EXPR index "${index} + 1")
    set(source "${WORK}/probe${index}.cpp")
    file(WRITE "${source}" "#include \"${header}\"\n")
    execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only ${flags} "${source}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(FIND "${output}" "${header}: No such file" missing)
    if(expected STREQUAL "found" AND NOT status EQUAL 0)
        string(APPEND faults "${target} does not find ${header}:\n${output}\n")
    elseif(expected STREQUAL "hidden" AND (status EQUAL 0 OR missing EQUAL -1))
        string(APPEND faults "${target} finds ${header}, of a room it doesn't link:\n${output}\n")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(faults)
    message(FATAL_ERROR "${faults}")
endif()
message(STATUS "room headers: each library finds the rooms it links and no others")
