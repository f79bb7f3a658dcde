<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="ru">
<context>
    <name>brelk::SortRun</name>
    <message numerus="yes">
        <source>Скопировано %n файлов</source>
        <translation>
            <numerusform>Скопировано %n файл</numerusform>
            <numerusform>Скопировано %n файла</numerusform>
            <numerusform>Скопировано %n файлов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Перемещено %n файлов</source>
        <translation>
            <numerusform>Перемещено %n файл</numerusform>
            <numerusform>Перемещено %n файла</numerusform>
            <numerusform>Перемещено %n файлов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата съёмки не найдена у %n файлов: взята дата изменения</source>
        <translation>
            <numerusform>Дата съёмки не найдена у %n файла: взята дата изменения</numerusform>
            <numerusform>Дата съёмки не найдена у %n файлов: взята дата изменения</numerusform>
            <numerusform>Дата съёмки не найдена у %n файлов: взята дата изменения</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дату съёмки не удалось прочитать у %n файлов: взята дата изменения</source>
        <translation>
            <numerusform>Дату съёмки не удалось прочитать у %n файла: взята дата изменения</numerusform>
            <numerusform>Дату съёмки не удалось прочитать у %n файлов: взята дата изменения</numerusform>
            <numerusform>Дату съёмки не удалось прочитать у %n файлов: взята дата изменения</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Пропущено одинаковых: %n</source>
        <translation>
            <numerusform>Пропущено одинаковых: %n</numerusform>
            <numerusform>Пропущено одинаковых: %n</numerusform>
            <numerusform>Пропущено одинаковых: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Пропущено служебных: %n</source>
        <translation>
            <numerusform>Пропущено служебных: %n</numerusform>
            <numerusform>Пропущено служебных: %n</numerusform>
            <numerusform>Пропущено служебных: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Не обработано: %n</source>
        <translation>
            <numerusform>Не обработано: %n</numerusform>
            <numerusform>Не обработано: %n</numerusform>
            <numerusform>Не обработано: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Не сделано: %n</source>
        <translation>
            <numerusform>Не сделано: %n</numerusform>
            <numerusform>Не сделано: %n</numerusform>
            <numerusform>Не сделано: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из имени файла: %n</source>
        <translation>
            <numerusform>Дата из имени файла: %n</numerusform>
            <numerusform>Дата из имени файла: %n</numerusform>
            <numerusform>Дата из имени файла: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из EXIF: %n</source>
        <translation>
            <numerusform>Дата из EXIF: %n</numerusform>
            <numerusform>Дата из EXIF: %n</numerusform>
            <numerusform>Дата из EXIF: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из XMP: %n</source>
        <translation>
            <numerusform>Дата из XMP: %n</numerusform>
            <numerusform>Дата из XMP: %n</numerusform>
            <numerusform>Дата из XMP: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из видео: %n</source>
        <translation>
            <numerusform>Дата из видео: %n</numerusform>
            <numerusform>Дата из видео: %n</numerusform>
            <numerusform>Дата из видео: %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>brelk::Undo</name>
    <message numerus="yes">
        <source>возвращено на место: %n</source>
        <translation>
            <numerusform>возвращено на место: %n</numerusform>
            <numerusform>возвращено на место: %n</numerusform>
            <numerusform>возвращено на место: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>удалено копий: %n</source>
        <translation>
            <numerusform>удалено копий: %n</numerusform>
            <numerusform>удалено копий: %n</numerusform>
            <numerusform>удалено копий: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>удалено пустых папок: %n</source>
        <translation>
            <numerusform>удалено пустых папок: %n</numerusform>
            <numerusform>удалено пустых папок: %n</numerusform>
            <numerusform>удалено пустых папок: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>оставлено как есть: %n</source>
        <translation>
            <numerusform>оставлено как есть: %n</numerusform>
            <numerusform>оставлено как есть: %n</numerusform>
            <numerusform>оставлено как есть: %n</numerusform>
        </translation>
    </message>
</context>
</TS>
