# SPDX-License-Identifier: GPL-3.0-or-later
# Include paths per room. The sources include from the top ("core/result.h",
# "platform/posix/...") and the source tree's top as an include path would let any target find
# any room's headers. Instead each room's headers are linked, one symbolic link per header, into
# a folder of the build tree that holds that room alone (rooms/<room>/<room>/*.h), and the room's
# library gives that folder to what links it. A target then finds the headers of its own room and
# of the rooms it links, and no others: a room that includes a room it doesn't link fails to
# compile, whatever the layer checks' table says. Headers of a room's subfolder that is a room of
# its own (core/media, platform/dates/worker) are that room's alone. A header added or removed
# is seen at the next build (CONFIGURE_DEPENDS).

# The folder that holds room's headers, for a target that uses a header-only part of a room it
# doesn't link.
function(brelk_room_header_folder room out)
    string(REPLACE "/" "_" name "${room}")
    set(${out} "${PROJECT_BINARY_DIR}/rooms/${name}" PARENT_SCOPE)
endfunction()

# brelk_room_headers(target room): target is room's library; it and what links it find
# "room/<header>".
function(brelk_room_headers target room)
    brelk_room_header_folder(${room} folder)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/${room}"
         "${PROJECT_SOURCE_DIR}/${room}/*.h")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}/${room}")
    foreach(header IN LISTS headers)
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${room}/${header}" "${folder}/${room}/${header}"
             SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "${folder}")
endfunction()
