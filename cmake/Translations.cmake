# SPDX-License-Identifier: GPL-3.0-or-later
# The interface texts are written in Russian; translations/brelk_<language>.ts holds what they
# become in another language. A build compiles each with lrelease (Debian's qt6-l10n-tools) and
# embeds the result as the resource folder :/i18n; only the update_translations target runs
# lupdate, which rewrites the .ts from the sources.
find_program(BRELK_LUPDATE NAMES lupdate-qt6 lupdate HINTS /usr/lib/qt6/bin REQUIRED)
find_program(BRELK_LRELEASE NAMES lrelease-qt6 lrelease HINTS /usr/lib/qt6/bin REQUIRED)

# brelk_ru.ts holds only the plural forms of the Russian texts that carry a count (%n): the
# texts are written in one form, and Qt chooses among forms only in a translation.
set(BRELK_TRANSLATION_FILES ${PROJECT_SOURCE_DIR}/translations/brelk_en.ts
                            ${PROJECT_SOURCE_DIR}/translations/brelk_ru.ts)
# Where the sources' texts are, and the markers of the layers below the windows
# (core/ui_text.h), spelt as the Qt macros they stand for.
set(BRELK_LUPDATE_OPTIONS
    -silent -locations none -no-obsolete -source-language ru
    -I ${PROJECT_SOURCE_DIR}
    -tr-function-alias
    QT_TRANSLATE_NOOP+=BRELK_TR,QT_TRANSLATE_NOOP+=BRELK_TR_NOOP,QT_TRANSLATE_N_NOOP+=BRELK_TR_N
    ${PROJECT_SOURCE_DIR}/core ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/commands
    ${PROJECT_SOURCE_DIR}/text ${PROJECT_SOURCE_DIR}/forms ${PROJECT_SOURCE_DIR}/cli ${PROJECT_SOURCE_DIR}/app)

# Each file's own options, by its name (the translations check runs lupdate with them too).
set(BRELK_LUPDATE_OPTIONS_brelk_en -target-language en)
set(BRELK_LUPDATE_OPTIONS_brelk_ru -target-language ru -pluralonly)

add_custom_target(update_translations
    COMMAND ${BRELK_LUPDATE} ${BRELK_LUPDATE_OPTIONS} ${BRELK_LUPDATE_OPTIONS_brelk_en}
            -ts ${PROJECT_SOURCE_DIR}/translations/brelk_en.ts
    COMMAND ${BRELK_LUPDATE} ${BRELK_LUPDATE_OPTIONS} ${BRELK_LUPDATE_OPTIONS_brelk_ru}
            -ts ${PROJECT_SOURCE_DIR}/translations/brelk_ru.ts
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Updating the translations from the sources"
    VERBATIM)

# brelk_embed_translations(target): the compiled translations as target's resource
# "brelk_translations" (Q_INIT_RESOURCE(brelk_translations) names it).
function(brelk_embed_translations target)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/i18n)
    set(entries "")
    set(compiled "")
    foreach(ts IN LISTS BRELK_TRANSLATION_FILES)
        get_filename_component(name ${ts} NAME_WE)
        add_custom_command(OUTPUT ${folder}/${name}.qm
            COMMAND ${BRELK_LRELEASE} -silent ${ts} -qm ${folder}/${name}.qm
            DEPENDS ${ts}
            COMMENT "Compiling the translation ${name}"
            VERBATIM)
        string(APPEND entries "        <file>${name}.qm</file>\n")
        list(APPEND compiled ${folder}/${name}.qm)
    endforeach()
    # Written only when its text changes: a rewrite at every configure would make rcc embed the
    # translations again and every program relink, though nothing changed.
    file(CONFIGURE OUTPUT ${folder}/brelk_translations.qrc
         CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/i18n\">\n${entries}    </qresource>\n</RCC>\n"
         @ONLY)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/qrc_brelk_translations.cpp)
    add_custom_command(OUTPUT ${source}
        COMMAND Qt6::rcc --name brelk_translations --output ${source}
                ${folder}/brelk_translations.qrc
        DEPENDS ${compiled} ${folder}/brelk_translations.qrc
        COMMENT "Embedding the translations"
        VERBATIM)
    set_source_files_properties(${source} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${source})
endfunction()
