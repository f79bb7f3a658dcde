# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a room includes what docs/architecture.md's "What each room may use" says it must
# not: a header of a room it doesn't link, Qt (or Qt Gui, Qt Widgets) below where Qt is
# allowed, an OS header in core, or a library's header outside the room that links it.
# Every source below each tree is read, at any depth; a source, or an included project header,
# that lies in no room of the table below fails too, so a new room can't go unchecked.
# -DSOURCE_DIR=<top> -DTREES=<core|platform|...> -DQT_GUI_DIR=<QtGui headers>
# -DQT_WIDGETS_DIR=<QtWidgets headers>

cmake_minimum_required(VERSION 3.25)

# The rooms, the deepest first where one holds another.
set(rooms core/media core platform/posix platform/dates/worker platform/dates platform/search
          platform/transfer platform/journal platform/desktop platform/removable commands text
          cli forms)
set(platform_engines platform/posix platform/dates platform/search platform/transfer
                     platform/journal platform/desktop platform/removable)

# may_<room>: the rooms whose headers it includes (its own always).
set(may_core)
set(may_core/media core)
set(may_platform/posix core)
set(may_platform/dates core platform/posix)
set(may_platform/dates/worker core core/media platform/posix platform/dates)
set(may_platform/search core platform/posix platform/dates)
set(may_platform/transfer core platform/posix)
set(may_platform/journal core platform/posix platform/transfer)
set(may_platform/desktop core)
# commands/ words nothing (text/ does): no desktop glue, no Qt.
set(may_platform/removable core platform/desktop)
set(may_commands core platform/posix platform/dates platform/search platform/transfer
                 platform/journal)
set(may_text core ${platform_engines} commands)
set(may_cli core ${platform_engines} commands text)
set(may_forms core ${platform_engines} commands text)

# never_<room>: the kinds of outside headers it must not include (see kind_* below).
set(below_qt qt exiv2 seccomp sqlite zlib)
set(never_core ${below_qt} os)
set(never_core/media ${below_qt} os)
set(never_platform/posix ${below_qt})
set(never_platform/dates ${below_qt})
set(never_platform/dates/worker qt sqlite)
set(never_platform/search ${below_qt})
set(never_platform/transfer ${below_qt})
set(never_platform/journal qt exiv2 seccomp zlib)
set(never_platform/desktop widgets exiv2 seccomp sqlite zlib)
set(never_platform/removable widgets gui exiv2 seccomp sqlite zlib)
set(never_commands ${below_qt})
set(never_text widgets gui exiv2 seccomp sqlite zlib)
set(never_cli widgets gui exiv2 seccomp sqlite zlib)
set(never_forms exiv2 seccomp sqlite zlib)
# xxHash (the content digests) belongs to platform/posix alone.
foreach(room IN LISTS rooms)
    if(NOT room STREQUAL "platform/posix")
        list(APPEND never_${room} xxhash)
    endif()
endforeach()

set(kind_qt "^(Q|Qt)|^q[a-z0-9_]*\\.h$")
string(CONCAT kind_os "^(sys|linux)/|^(filesystem|windows\\.h)$"
                     "|^(unistd|dirent|fcntl|spawn|sched|poll|pthread|dlfcn|termios)\\.h$")
set(kind_exiv2 "^exiv2/")
set(kind_seccomp "^seccomp\\.h$")
set(kind_sqlite "^sqlite3\\.h$")
set(kind_zlib "^zlib\\.h$")
set(kind_xxhash "^(xxhash|xxh3|xxh_x86dispatch)\\.h$")
# Qt's module headers by the names the modules install.
foreach(module gui widgets)
    string(TOUPPER "${module}" upper)
    set(folder "${QT_${upper}_DIR}")
    if(NOT IS_DIRECTORY "${folder}")
        message(FATAL_ERROR "QT_${upper}_DIR is no folder: '${folder}'")
    endif()
    get_filename_component(module_name "${folder}" NAME)
    file(GLOB headers RELATIVE "${folder}" "${folder}/*")
    set(names_${module} ${headers})
    set(kind_${module} "^${module_name}/")
endforeach()

# The room a path below SOURCE_DIR lies in, or "" for none.
function(room_of path out)
    foreach(room IN LISTS rooms)
        if(path MATCHES "^${room}/")
            set(${out} "${room}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
string(REPLACE "|" ";" trees "${TREES}")
foreach(tree IN LISTS trees)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${tree}/*.h"
                                                      "${SOURCE_DIR}/${tree}/*.cpp")
    if(NOT sources)
        string(APPEND faults "${tree}: no sources found\n")
    endif()
    foreach(source IN LISTS sources)
        room_of("${source}" room)
        if(room STREQUAL "")
            string(APPEND faults "${source}: in no room of cmake/CheckLayers.cmake's table\n")
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
                set(header "${CMAKE_MATCH_1}")
                # As the compiler looks: beside the source first, then from the top.
                if(header MATCHES "^\\.\\.?/" OR EXISTS "${SOURCE_DIR}/${folder}/${header}")
                    get_filename_component(path "${SOURCE_DIR}/${folder}/${header}" ABSOLUTE)
                    file(RELATIVE_PATH path "${SOURCE_DIR}" "${path}")
                else()
                    set(path "${header}")
                endif()
                string(REGEX REPLACE "/.*" "" top "${path}")
                if(NOT path MATCHES "/" OR NOT IS_DIRECTORY "${SOURCE_DIR}/${top}")
                    continue() # generated beside the build, as brelk_config.h
                endif()
                room_of("${path}" included)
                if(included STREQUAL "")
                    string(APPEND faults "${source}: includes \"${header}\", in no room of "
                                         "cmake/CheckLayers.cmake's table\n")
                elseif(NOT included STREQUAL room AND NOT included IN_LIST may_${room})
                    string(REPLACE ";" ", " allowed "${room};${may_${room}}")
                    string(APPEND faults "${source}: includes \"${header}\"; ${room}/ may "
                                         "include only ${allowed}\n")
                endif()
            elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
                set(header "${CMAKE_MATCH_1}")
                foreach(kind IN LISTS never_${room})
                    if(header MATCHES "${kind_${kind}}"
                       OR (DEFINED names_${kind} AND header IN_LIST names_${kind}))
                        string(APPEND faults "${source}: includes <${header}>; ${room}/ must "
                                             "not use ${kind} headers\n")
                    endif()
                endforeach()
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(NOTICE "${faults}") # unwrapped: one line per fault
    message(FATAL_ERROR "layers broken")
endif()
string(REPLACE "|" ", " trees "${TREES}")
message(STATUS "layers: the rooms in ${trees} include only what they may use")
