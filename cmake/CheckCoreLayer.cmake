# Fails when a core source includes Qt or an operating-system header.
file(GLOB sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(forbidden "#include <Q" "#include <sys/" "#include <unistd.h>" "#include <dirent.h>"
              "#include <fcntl.h>" "#include <filesystem>" "#include <windows.h>")
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    foreach(pattern IN LISTS forbidden)
        string(FIND "${text}" "${pattern}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${source} includes a header core must not use: ${pattern}")
        endif()
    endforeach()
endforeach()
message(STATUS "core: no Qt and no OS headers in ${CORE_DIR}")
