# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Brelk the way a desktop program is installed (the program, its menu entry, its
# software-centre entry, its manual page and its icons in the hicolor theme) and describes the
# Debian package that `cpack` makes of that.

set(BRELK_APP_ID io.github.brelk.Brelk)

install(TARGETS brelk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brelk-read-dates brelk-cli brelk-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/brelk)
# Bash completion of the command line, where bash-completion looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/brelk.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME brelk)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${BRELK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${BRELK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages: English (brelk.1, man's default) and Russian (man/ru, for a Russian locale).
# Debian keeps them compressed; -n leaves the name and time out, so the bytes repeat.
set(compressed_pages "")
foreach(page brelk.1 brelk.ru.1)
    set(section_folder man1)
    if(page STREQUAL "brelk.ru.1")
        set(section_folder ru/man1)
    endif()
    set(compressed ${PROJECT_BINARY_DIR}/man/${section_folder}/brelk.1.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/${section_folder}
                       COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/resources/${page} > ${compressed}
                       DEPENDS ${PROJECT_SOURCE_DIR}/resources/${page}
                       COMMENT "Compressing the manual page ${page}")
    list(APPEND compressed_pages ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_folder})
endforeach()
add_custom_target(brelk_manual ALL DEPENDS ${compressed_pages})
# Built with the program, so that `cmake --install` finds it after a build of `brelk` alone (as
# scripts/start.sh does), not only after a build of everything.
add_dependencies(brelk brelk_manual)
foreach(size 16 32 64)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/brelk-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME brelk.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/brelk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION "Brelk lists the files of a folder tree, then copies or moves\n"
    "each of them into a folder named after its date or extension.")
set(CPACK_PACKAGE_CONTACT "${BRELK_AUTHOR_NAME} <${BRELK_AUTHOR_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps (dpkg-dev) reads the Qt and C++ libraries the program links to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Russian (qtbase_ru) for the standard buttons on a Russian desktop; without it those
# stay English and the program says so on standard error.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
