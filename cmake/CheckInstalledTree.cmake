# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix, as `cmake --install` and the .deb do, and checks that
# the menu, the software centres and man find their files there.
# Arguments: BUILD_DIR, PREFIX, FILES (relative to PREFIX), APPSTREAMCLI (empty when missing).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(file IN LISTS FILES)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# The metainfo beside the menu entry its launchable names, and the binary it provides.
if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --strict "${PREFIX}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree:\n${output}")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
