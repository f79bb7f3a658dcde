<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>brelk::CameraClockDialog</name>
    <message>
        <source>Часы камеры</source>
        <translation>Camera clock</translation>
    </message>
    <message>
        <source> дн.</source>
        <translation> d</translation>
    </message>
    <message>
        <source> ч</source>
        <translation> h</translation>
    </message>
    <message>
        <source> мин</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Сдвиг часов, дни</source>
        <translation>Clock shift, days</translation>
    </message>
    <message>
        <source>Сдвиг часов, часы</source>
        <translation>Clock shift, hours</translation>
    </message>
    <message>
        <source>Сдвиг часов, минуты</source>
        <translation>Clock shift, minutes</translation>
    </message>
    <message>
        <source>&amp;Сдвиг часов:</source>
        <translation>Clock &amp;shift:</translation>
    </message>
    <message>
        <source>&amp;День начинается в:</source>
        <translation>&amp;Day starts at:</translation>
    </message>
    <message>
        <source>Только для сортировки по дате съёмки: камера, чьи часы спешат на час, исправляется сдвигом -1 ч; снимки ночи до начала дня остаются в дне вечера.</source>
        <translation>For sorting by date taken only: a camera whose clock is an hour fast is put right by a shift of -1 h; photos of a night before the day starts stay on the evening&apos;s day.</translation>
    </message>
</context>
<context>
    <name>brelk::Cli</name>
    <message>
        <source>Удалено из журнала: %1; его размер: %2 КиБ (было %3 КиБ)</source>
        <translation>Removed from the journal: %1; its size: %2 KiB (was %3 KiB)</translation>
    </message>
    <message>
        <source>недопустимое значение «%2» для «%1»</source>
        <translation>invalid value “%2” for “%1”</translation>
    </message>
    <message>
        <source>«%1» не номер сортировки</source>
        <translation>“%1” is not a sort&apos;s number</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>extra argument “%1”</translation>
    </message>
    <message>
        <source>неизвестная команда «%1»</source>
        <translation>unknown command “%1”</translation>
    </message>
    <message>
        <source>Дате изменения</source>
        <translation>Date modified</translation>
    </message>
    <message>
        <source>Дате создания</source>
        <translation>Date created</translation>
    </message>
    <message>
        <source>Расширению</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Дате съёмки</source>
        <translation>Date taken</translation>
    </message>
    <message>
        <source>Месяц</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>Число</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>пропускается: такой же файл уже есть</source>
        <translation>skipped: an identical file is there already</translation>
    </message>
    <message>
        <source>остаётся на месте</source>
        <translation>stays where it is</translation>
    </message>
    <message>
        <source>отмена сортировки %1</source>
        <translation>undo of sort %1</translation>
    </message>
    <message>
        <source>файлов: %1</source>
        <translation>files: %1</translation>
    </message>
    <message>
        <source>%1 из %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>%1 из %2, %3 МБ/с, осталось %4</source>
        <translation>%1 of %2, %3 MB/s, %4 left</translation>
    </message>
    <message>
        <source>без терминала укажите номер сортировки или --yes</source>
        <translation>without a terminal, give the sort&apos;s number or --yes</translation>
    </message>
    <message>
        <source>Отменить сортировку № %1?</source>
        <translation>Undo sort %1?</translation>
    </message>
    <message>
        <source>Ничего не сделано.</source>
        <translation>Nothing was done.</translation>
    </message>
    <message>
        <source>brelk: старый журнал сохранён как «%1», начат новый</source>
        <translation>brelk: the old journal was kept as “%1”; a new one is begun</translation>
    </message>
    <message>
        <source>Сортировка № %1 от %2: %3 → %4 (%5)</source>
        <translation>Sort %1 of %2: %3 → %4 (%5)</translation>
    </message>
    <message>
        <source>Будет возвращено на место: %1; удалено копий: %2; оставлено как есть: %3 (из них копий, чьи оригиналы удалены: %4)</source>
        <translation>To be put back: %1; copies to be removed: %2; to be left as they are: %3 (of them copies whose originals are gone: %4)</translation>
    </message>
    <message>
        <source>Более поздние сортировки в те же папки ещё не отменены (№ %1): сначала отмените их</source>
        <translation>Later sorts into the same folders are not undone yet (%1): undo them first</translation>
    </message>
    <message>
        <source>без журнала сортировку нельзя будет отменить; чтобы сортировать без него, добавьте --no-journal</source>
        <translation>without the journal the sort can&apos;t be undone; to sort without it, add --no-journal</translation>
    </message>
    <message>
        <source>не указаны источник и папка назначения</source>
        <translation>no source and no destination folder given</translation>
    </message>
    <message>
        <source>не указана папка назначения после «%1»</source>
        <translation>no destination folder given after “%1”</translation>
    </message>
    <message>
        <source>По команде «brelk --help» можно получить дополнительную информацию.</source>
        <translation>Try &apos;brelk --help&apos; for more information.</translation>
    </message>
    <message>
        <source>остался на месте</source>
        <translation>stayed where it was</translation>
    </message>
    <message>
        <source>пропущен: такой же файл уже есть</source>
        <translation>skipped: an identical file is there already</translation>
    </message>
    <message>
        <source>не перенесён</source>
        <translation>not transferred</translation>
    </message>
    <message>
        <source>Предпросмотр, ничего не записано: к перемещению %1, одинаковых к пропуску %2, остаются на месте %3, не удастся %4</source>
        <translation>Preview, nothing written: %1 to move, %2 identical to skip, %3 staying where they are, %4 failing</translation>
    </message>
    <message>
        <source>Предпросмотр, ничего не записано: к копированию %1, одинаковых к пропуску %2, остаются на месте %3, не удастся %4</source>
        <translation>Preview, nothing written: %1 to copy, %2 identical to skip, %3 staying where they are, %4 failing</translation>
    </message>
    <message>
        <source>Номер	Начата	Выбор	Режим	Назначение	Файлы	Состояние</source>
        <translation>ID	Started	Choices	Mode	Destination	Files	State</translation>
    </message>
    <message>
        <source>сортировки %1 нет в журнале (brelk journal их показывает)</source>
        <translation>there is no sort %1 in the journal (brelk journal lists them)</translation>
    </message>
    <message>
        <source>«%1»: нет такой папки или файла</source>
        <translation>“%1”: no such folder or file</translation>
    </message>
    <message>
        <source>«%1»: не папка и не обычный файл</source>
        <translation>“%1”: neither a folder nor a regular file</translation>
    </message>
    <message>
        <source>пропускается: служебный файл</source>
        <translation>skipped: a system file</translation>
    </message>
    <message>
        <source>«--undated-folder» действует только с «--by taken»</source>
        <translation>“--undated-folder” works only with “--by taken”</translation>
    </message>
    <message>
        <source>Сортировка № %1 записывается в журнал; отменить её: brelk undo %1</source>
        <translation>Sort %1 is being recorded in the journal; to undo it: brelk undo %1</translation>
    </message>
    <message>
        <source>диски источников не извлечены: не все файлы записаны</source>
        <translation>the sources&apos; disks were not ejected: not every file was written</translation>
    </message>
    <message>
        <source>«--shift» и «--day-starts» действуют только с «--by taken»</source>
        <translation>“--shift” and “--day-starts” work only with “--by taken”</translation>
    </message>
    <message>
        <source>шаблон «%2» для «%1»: %3 (символ %4)</source>
        <translation>template “%2” for “%1”: %3 (character %4)</translation>
    </message>
    <message>
        <source>спутник %1</source>
        <translation>companion of %1</translation>
    </message>
    <message>
        <source>Использование: brelk sort ИСТОЧНИК... НАЗНАЧЕНИЕ [ПАРАМЕТР]...
       brelk undo [НОМЕР] [-y|--yes] [-n|--dry-run]
       brelk journal [--json] [--prune]
Раскладывает файлы из папок-источников и названные файлы по папкам с именами
по дате или расширению в папке НАЗНАЧЕНИЕ, как окно программы, но без окна.

  --pattern ШАБЛОН   имена файлов (по умолчанию *.*; несколько через «;»)
  --exclude ШАБЛОН   пропускать файлы и папки с такими именами (можно
                     повторять)
  --by ПРАВИЛО       modified (дата изменения, по умолчанию), created (дата
                     создания), taken (дата съёмки), extension (расширение)
  --month, --day     папки месяца и числа под папкой года
  --layout ВИД       month-name (2006/Октябрь/24, по умолчанию), month-number
                     (2006/10/24), number-and-name (2006/10 Октябрь/24),
                     one-level (2006-10-24)
  --folders ШАБЛОН   папки по шаблону вместо --month, --day и --layout, например
                     &apos;{year}/{month}/{day}&apos;; поля: {year} {month} {month-name}
                     {day} {hour} {minute} {second} {doy} {week} {source}
                     {name} {ext} {folder} {parent} {make} {model} {seq}
                     {day-seq}; {seq:4} — ширина, {name:lower}, {name:upper} —
                     регистр, {model|Без камеры} — замена пустого значения
  --names ШАБЛОН     имена файлов по шаблону (расширение добавляется, если в
                     шаблоне нет {ext}), например
                     &apos;{year}{month}{day}-{hour}{minute}{second}-{name}&apos;
  --undated-folder ИМЯ
                     с --by taken: файлы без даты съёмки — в папку ИМЯ, а не
                     по дате изменения
  --shift [+|-][Nd][Nh][Nm]
                     с --by taken: поправить часы камеры на столько дней,
                     часов и минут (например, -1h30m)
  --day-starts ЧЧ:ММ с --by taken: день начинается в это время (по умолчанию
                     00:00; с 03:00 снимки ночи остаются в дне её вечера)
  --copy, --move     копировать (по умолчанию) или перемещать
  --skip-identical   пропускать файлы, такие же файлы которых уже есть в папке
                     назначения (в любой её папке, под любым именем) или
                     скопированы раньше в этой же сортировке
  --skip-sorted      пропускать файлы, уже отсортированные в эту папку раньше
  --skip-clutter     пропускать служебные файлы (._*, .DS_Store, Thumbs.db...)
  --companions       спутники (NAME.xmp, .thm, .aae, видео живого фото, JPEG
                     рядом с RAW) — в папку своего снимка; сортируются только
                     файлы, подходящие под --pattern
  -n, --dry-run      показать, что будет сделано, ничего не записывая
  -v, --verbose      после сортировки показать, что стало с каждым файлом
  --no-journal       сортировать, даже если журнал сортировок недоступен (такую
                     сортировку нельзя будет отменить)
  --json             по объекту JSON на строку для каждого файла (для journal:
                     для каждой сортировки)
  --eject            когда все файлы записаны, извлечь съёмные диски
                     источников (карту памяти, флешку)
  -h, --help         показать эту справку и выйти

undo отменяет сортировку с номером НОМЕР из журнала, без номера — последнюю;
сначала называет её и спрашивает (без терминала нужны --yes или НОМЕР).
  -y, --yes          не спрашивать
journal показывает прошлые сортировки, последние первыми.
  --prune            удалить из журнала старые сортировки: остаются последняя,
                     идущие, сортировки последних 30 дней и ещё 20 последних
                     (отменённые уходят первыми; journal/keepDays и
                     journal/keepSorts в ~/.config/brelk/brelk.conf)

Ctrl-C останавливает сортировку, как кнопка «Отмена»: файлы, уже получившие
имена, остаются, остальные не делаются.
Коды выхода: 0 всё сделано, 1 часть файлов не удалась, 2 неверная командная
строка, 3 не удалось начать, 130 остановлено Ctrl-C, 143 остановлено SIGTERM.
</source>
        <translation>Usage: brelk sort SOURCE... DESTINATION [OPTION]...
       brelk undo [ID] [-y|--yes] [-n|--dry-run]
       brelk journal [--json] [--prune]
Puts the files of the source folders, and the files named, into folders named
after their date or extension in DESTINATION, as the program&apos;s window does,
without a window.

  --pattern PATTERN  the file names (default *.*; several separated by &quot;;&quot;)
  --exclude PATTERN  leave out files and folders of these names (may be given
                     more than once)
  --by RULE          modified (modification date, the default), created
                     (creation date), taken (date taken), extension
  --month, --day     month and day folders below the year folder
  --layout LAYOUT    month-name (2006/October/24, the default), month-number
                     (2006/10/24), number-and-name (2006/10 October/24),
                     one-level (2006-10-24)
  --folders TEMPLATE folders by a template instead of --month, --day and --layout,
                     e.g. &apos;{year}/{month}/{day}&apos;; fields: {year} {month} {month-name}
                     {day} {hour} {minute} {second} {doy} {week} {source}
                     {name} {ext} {folder} {parent} {make} {model} {seq}
                     {day-seq}; {seq:4} a width, {name:lower}, {name:upper} the
                     letter case, {model|No camera} for an empty value
  --names TEMPLATE   file names by a template (the extension follows unless the
                     template has {ext}), e.g.
                     &apos;{year}{month}{day}-{hour}{minute}{second}-{name}&apos;
  --undated-folder NAME
                     with --by taken: files without a date taken go into
                     folder NAME, not by their modification date
  --shift [+|-][Nd][Nh][Nm]
                     with --by taken: put the camera&apos;s clock right by so many
                     days, hours and minutes (e.g. -1h30m)
  --day-starts HH:MM with --by taken: a day begins at this time (00:00 by
                     default; with 03:00 a night&apos;s photos stay on its evening)
  --copy, --move     copy (the default) or move
  --skip-identical   skip files whose identical twin is in the destination
                     already (in any of its folders, under any name) or was
                     copied earlier in the same sort
  --skip-sorted      skip files sorted into this destination before
  --skip-clutter     skip system files (._*, .DS_Store, Thumbs.db...)
  --companions       companions (NAME.xmp, .thm, .aae, a Live Photo&apos;s video, a
                     JPEG beside its RAW) go to their photo&apos;s folder; only files
                     matching --pattern are sorted
  -n, --dry-run      show what would be done, writing nothing
  -v, --verbose      after the sort, tell what became of each file
  --no-journal       sort even when the sorts&apos; journal can&apos;t be had (such a
                     sort can&apos;t be undone)
  --json             one JSON object per line for each file (for journal:
                     for each sort)
  --eject            once every file is written, eject the sources&apos;
                     removable disks (a memory card, a USB stick)
  -h, --help         show this help and exit

undo takes back sort ID of the journal, without an ID the last one; it names
the sort first and asks (without a terminal, --yes or ID is needed).
  -y, --yes          don&apos;t ask
journal lists the past sorts, newest first.
  --prune            remove old sorts from the journal: the newest stays, and
                     those running, those of the last 30 days and 20 more
                     (undone ones go first; journal/keepDays and
                     journal/keepSorts in ~/.config/brelk/brelk.conf)

Ctrl-C stops a sort as the &quot;Cancel&quot; button does: the files that got their
names stay, the rest is not done.
Exit status: 0 all done, 1 some files failed, 2 bad command line, 3 could not
start, 130 stopped by Ctrl-C, 143 stopped by SIGTERM.
</translation>
    </message>
    <message>
        <source>пропущен: уже в архиве: %1</source>
        <translation>skipped: already in the archive: %1</translation>
    </message>
    <message>
        <source>пропускается: уже в архиве: %1</source>
        <translation>skipped: already in the archive: %1</translation>
    </message>
</context>
<context>
    <name>brelk::CommandLine</name>
    <message>
        <source>Использование: brelk [ПАРАМЕТР]... [ПАПКА]
Находит файлы в дереве папок и раскладывает их по папкам с именами по дате
или расширению.

  ПАПКА          папка, в которой искать: встаёт в поле «Папка:» вкладки «Поиск»
  -h, --help     показать эту справку и выйти
  -v, --version  показать версию и выйти

Принимаются и параметры Qt (-platform, -style и другие).

Сортировка без окна: brelk sort|undo|journal (подробнее: brelk sort --help).
</source>
        <translation>Usage: brelk [OPTION]... [FOLDER]
Finds the files of a folder tree and puts them into folders named by date
or extension.

  FOLDER         the folder to search: goes into the &quot;Folder:&quot; field of the
                 &quot;Search&quot; tab
  -h, --help     show this help and exit
  -v, --version  show the version and exit

Qt&apos;s own options (-platform, -style and others) are accepted too.

Sorting without a window: brelk sort|undo|journal (more: brelk sort --help).
</translation>
    </message>
    <message>
        <source>неизвестный параметр «%1»</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>параметр «%1» не принимает значения</source>
        <translation>option &apos;%1&apos; takes no value</translation>
    </message>
    <message>
        <source>после «%1» нужно значение</source>
        <translation>option &apos;%1&apos; needs a value</translation>
    </message>
    <message>
        <source>неверная командная строка: %1</source>
        <translation>invalid command line: %1</translation>
    </message>
    <message>
        <source>ожидается одна папка, лишний аргумент «%1»</source>
        <translation>one folder expected, extra argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>она не установлена</source>
        <translation>it is not installed</translation>
    </message>
    <message>
        <source>не удалось запустить brelk-cli: %1</source>
        <translation>brelk-cli could not be started: %1</translation>
    </message>
    <message>
        <source>По команде «brelk --help» можно получить дополнительную информацию.</source>
        <translation>Try &apos;brelk --help&apos; for more information.</translation>
    </message>
</context>
<context>
    <name>brelk::Eject</name>
    <message>
        <source>%1: не на съёмном диске, извлекать нечего</source>
        <translation>%1: not on a removable disk, nothing to eject</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — служба дисков udisks2 не отвечает</source>
        <translation>%1: disk not ejected — the udisks2 disk service does not answer</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — он занят другой программой</source>
        <translation>%1: disk not ejected — another program is using it</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — он занят программой %2</source>
        <translation>%1: disk not ejected — it is held by %2</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — система не разрешила</source>
        <translation>%1: disk not ejected — the system did not allow it</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — %2</source>
        <translation>%1: disk not ejected — %2</translation>
    </message>
    <message>
        <source>%1: диск извлечён, его можно вынуть</source>
        <translation>%1: disk ejected, it can be removed</translation>
    </message>
    <message>
        <source>%1: диск отключён, его можно вынуть</source>
        <translation>%1: disk unmounted, it can be removed</translation>
    </message>
    <message>
        <source>%1: диск не извлечён — служба дисков udisks2 не ответила вовремя</source>
        <translation>%1: disk not ejected — the udisks2 disk service did not answer in time</translation>
    </message>
</context>
<context>
    <name>brelk::Folders</name>
    <message>
        <source>Текущая папка недоступна: %1</source>
        <translation>The current folder is not available: %1</translation>
    </message>
    <message>
        <source>«%1» существует, но это не папка</source>
        <translation>“%1” exists but is not a folder</translation>
    </message>
    <message>
        <source>Не удалось создать папку «%1»: %2</source>
        <translation>Could not create the folder “%1”: %2</translation>
    </message>
    <message>
        <source>«%1» — символическая ссылка; папки назначения не открываются по ссылкам, чтобы файлы не ушли в чужую папку</source>
        <translation>“%1” is a symbolic link; destination folders are not opened through links, so that no file ends up in someone else&apos;s folder</translation>
    </message>
    <message>
        <source>Не указана папка</source>
        <translation>No folder given</translation>
    </message>
    <message>
        <source>Недопустимое имя папки «%1»</source>
        <translation>Invalid folder name “%1”</translation>
    </message>
    <message>
        <source>Папка «%1» не найдена</source>
        <translation>Folder “%1” not found</translation>
    </message>
    <message>
        <source>Несколько папок показаны как «%1»</source>
        <translation>Several folders are shown as “%1”</translation>
    </message>
    <message>
        <source>В папку «%1» нельзя записать: %2. Сортировка не начата.</source>
        <translation>Nothing can be written in the folder “%1”: %2. The sort has not started.</translation>
    </message>
    <message>
        <source>Не удалось открыть папку «%1»: нет программы для папок</source>
        <translation>Could not open the folder “%1”: no program opens folders</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл «%1»: %2</source>
        <translation>Could not save the file “%1”: %2</translation>
    </message>
    <message>
        <source>Папка «%1» не прочитана, её файлов нет в списке: %2</source>
        <translation>The folder “%1” could not be read; its files are not in the list: %2</translation>
    </message>
</context>
<context>
    <name>brelk::JournalText</name>
    <message>
        <source>идёт</source>
        <translation>running</translation>
    </message>
    <message>
        <source>завершена</source>
        <translation>done</translation>
    </message>
    <message>
        <source>остановлена</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>прервана сбоем</source>
        <translation>cut short by a crash</translation>
    </message>
    <message>
        <source>отменена</source>
        <translation>undone</translation>
    </message>
    <message>
        <source>перемещение</source>
        <translation>move</translation>
    </message>
    <message>
        <source>копирование</source>
        <translation>copy</translation>
    </message>
</context>
<context>
    <name>brelk::Places</name>
    <message>
        <source>Домашняя папка</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Изображения</source>
        <translation>Pictures</translation>
    </message>
</context>
<context>
    <name>brelk::ResultsList</name>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Создан</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Изменен</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>Расш.</source>
        <translation>Ext.</translation>
    </message>
</context>
<context>
    <name>brelk::SearchRun</name>
    <message>
        <source>Поиск не прочитал эти папки:</source>
        <translation>The search could not read these folders:</translation>
    </message>
    <message>
        <source>Поиск завершен, не прочитано папок: %1</source>
        <translation>Search finished; folders not read: %1</translation>
    </message>
</context>
<context>
    <name>brelk::SortJournalWindow</name>
    <message>
        <source>Остаются последняя сортировка, идущие, сортировки последних дней и несколько последних; отменённые удаляются первыми</source>
        <translation>The newest sort stays, and those running, those of the last days and a few more; undone ones are removed first</translation>
    </message>
    <message>
        <source>&amp;Удалить старые сортировки</source>
        <translation>&amp;Remove old sorts</translation>
    </message>
    <message>
        <source>Журнал сортировок</source>
        <translation>Sort journal</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Папка назначения</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>Файлов</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Сортировки</source>
        <translation>Sorts</translation>
    </message>
    <message>
        <source>&amp;Отменить сортировку</source>
        <translation>&amp;Undo sort</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>отмена сортировки от %1</source>
        <translation>undo of the sort of %1</translation>
    </message>
    <message>
        <source>Источник</source>
        <translation>Source</translation>
    </message>
</context>
<context>
    <name>brelk::SortPlanModel</name>
    <message>
        <source>Пропускается: такой же файл уже есть</source>
        <translation>Skipped: an identical file is there already</translation>
    </message>
    <message>
        <source>Остаётся на месте</source>
        <translation>Stays where it is</translation>
    </message>
    <message>
        <source>Дата съёмки не найдена: взята дата изменения</source>
        <translation>Date taken not found: its modification date is used</translation>
    </message>
    <message>
        <source>Дату съёмки не удалось прочитать: взята дата изменения</source>
        <translation>Date taken could not be read: its modification date is used</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Куда</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>Примечание</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Пропускается: служебный файл</source>
        <translation>Skipped: a system file</translation>
    </message>
    <message>
        <source>Дата съёмки взята из имени файла</source>
        <translation>Date taken from the file name</translation>
    </message>
    <message>
        <source>видео</source>
        <translation>video</translation>
    </message>
    <message>
        <source>имя файла</source>
        <translation>file name</translation>
    </message>
    <message>
        <source>дата изменения</source>
        <translation>modification date</translation>
    </message>
    <message>
        <source>дата создания</source>
        <translation>creation date</translation>
    </message>
    <message>
        <source>Дата из</source>
        <translation>Date from</translation>
    </message>
    <message>
        <source>EXIF</source>
        <translation>EXIF</translation>
    </message>
    <message>
        <source>XMP</source>
        <translation>XMP</translation>
    </message>
    <message>
        <source>Спутник %1</source>
        <translation>Companion of %1</translation>
    </message>
    <message>
        <source>Имя по снимку у спутника уже занято: дано своё свободное имя</source>
        <translation>The name after its photo was taken for this companion: given a free name of its own</translation>
    </message>
    <message>
        <source>уже в архиве: %1</source>
        <translation>already in the archive: %1</translation>
    </message>
</context>
<context>
    <name>brelk::SortPreviewWindow</name>
    <message>
        <source>Предпросмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Так пройдёт сортировка с выбранными настройками; пока ничего не записано.</source>
        <translation>This is what the sort will do with the current choices; nothing has been written yet.</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Файлов</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Новая</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Сортировать</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>новая</source>
        <translation>new</translation>
    </message>
    <message>
        <source>К перемещению: %1, одинаковых к пропуску: %2, остаются на месте: %3, не удастся: %4</source>
        <translation>To move: %1, identical to skip: %2, staying where they are: %3, failing: %4</translation>
    </message>
    <message>
        <source>К копированию: %1, одинаковых к пропуску: %2, остаются на месте: %3, не удастся: %4</source>
        <translation>To copy: %1, identical to skip: %2, staying where they are: %3, failing: %4</translation>
    </message>
</context>
<context>
    <name>brelk::SortReportWindow</name>
    <message>
        <source>Сохранить отчёт</source>
        <translation>Save report</translation>
    </message>
    <message>
        <source>Отчёт о сортировке.txt</source>
        <translation>Sort report.txt</translation>
    </message>
    <message>
        <source>Текстовые файлы (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>brelk::SortRun</name>
    <message numerus="yes">
        <source>Не обработано: %n</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Не сделано: %n</source>
        <translation>
            <numerusform>%n file not sorted</numerusform>
            <numerusform>%n files not sorted</numerusform>
        </translation>
    </message>
    <message>
        <source>Сортировка остановлена: %1</source>
        <translation>Sort stopped: %1</translation>
    </message>
    <message>
        <source>Сортировка остановлена: не удаётся записать журнал сортировок</source>
        <translation>Sort stopped: can&apos;t write the sort journal</translation>
    </message>
    <message numerus="yes">
        <source>Пропущено одинаковых: %n</source>
        <translation>
            <numerusform>%n identical file skipped</numerusform>
            <numerusform>%n identical files skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата съёмки не найдена у %n файлов: взята дата изменения</source>
        <translation>
            <numerusform>Date taken not found for %n file: its modification date was used</numerusform>
            <numerusform>Date taken not found for %n files: their modification dates were used</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дату съёмки не удалось прочитать у %n файлов: взята дата изменения</source>
        <translation>
            <numerusform>Date taken could not be read for %n file: its modification date was used</numerusform>
            <numerusform>Date taken could not be read for %n files: their modification dates were used</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Скопировано %n файлов</source>
        <translation>
            <numerusform>%n file copied</numerusform>
            <numerusform>%n files copied</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Перемещено %n файлов</source>
        <translation>
            <numerusform>%n file moved</numerusform>
            <numerusform>%n files moved</numerusform>
        </translation>
    </message>
    <message>
        <source>Ошибок нет</source>
        <translation>No errors</translation>
    </message>
    <message numerus="yes">
        <source>Пропущено служебных: %n</source>
        <translation>
            <numerusform>%n system file skipped</numerusform>
            <numerusform>%n system files skipped</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из имени файла: %n</source>
        <translation>
            <numerusform>%n file dated by its name</numerusform>
            <numerusform>%n files dated by their names</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из EXIF: %n</source>
        <translation>
            <numerusform>%n file dated by its EXIF</numerusform>
            <numerusform>%n files dated by their EXIF</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из XMP: %n</source>
        <translation>
            <numerusform>%n file dated by its XMP</numerusform>
            <numerusform>%n files dated by their XMP</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Дата из видео: %n</source>
        <translation>
            <numerusform>%n video dated by its header</numerusform>
            <numerusform>%n videos dated by their headers</numerusform>
        </translation>
    </message>
    <message>
        <source>Дата съёмки не найдена: взята дата изменения</source>
        <translation>Date taken not found: its modification date is used</translation>
    </message>
    <message>
        <source>Дату съёмки не удалось прочитать: взята дата изменения</source>
        <translation>Date taken could not be read: its modification date is used</translation>
    </message>
    <message>
        <source>владелец</source>
        <translation>owner</translation>
    </message>
    <message>
        <source>права доступа</source>
        <translation>permissions</translation>
    </message>
    <message>
        <source>время изменения</source>
        <translation>modification time</translation>
    </message>
    <message>
        <source>расширенные атрибуты</source>
        <translation>extended attributes</translation>
    </message>
    <message>
        <source>Не сохранены свойства файла: %1 (%2)</source>
        <translation>Not kept: %1 (%2)</translation>
    </message>
    <message>
        <source>Не сохранены свойства файла: %1</source>
        <translation>Not kept: %1</translation>
    </message>
    <message>
        <source>Примечания:</source>
        <translation>Notes:</translation>
    </message>
    <message numerus="yes">
        <source>Пропущено, уже в архиве: %n</source>
        <translation>
            <numerusform>%n already in the archive, skipped</numerusform>
            <numerusform>%n already in the archive, skipped</numerusform>
        </translation>
    </message>
    <message>
        <source>Уже в архиве, оставлены на месте:</source>
        <translation>Already in the archive, left where they are:</translation>
    </message>
    <message>
        <source>уже в архиве: %1</source>
        <translation>already in the archive: %1</translation>
    </message>
    <message>
        <source>Имя по снимку у спутника уже занято: дано своё свободное имя</source>
        <translation>The name after its photo was taken for this companion: given a free name of its own</translation>
    </message>
</context>
<context>
    <name>brelk::TAboutBox</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Значок программы</source>
        <translation>Program icon</translation>
    </message>
    <message>
        <source>Автор: %1</source>
        <translation>Author: %1</translation>
    </message>
    <message>
        <source>Версия: %1</source>
        <translation>Version: %1</translation>
    </message>
</context>
<context>
    <name>brelk::TForm1</name>
    <message>
        <source>Удалено из журнала: %1; его размер: %2 КиБ (было %3 КиБ)</source>
        <translation>Removed from the journal: %1; its size: %2 KiB (was %3 KiB)</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Ход сортировки</source>
        <translation>Sort progress</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>НЕ ВЫБРАНА</source>
        <translation>NOT CHOSEN</translation>
    </message>
    <message>
        <source>Папка поиска</source>
        <translation>Search folder</translation>
    </message>
    <message>
        <source>Параметры поиска:</source>
        <translation>Search options:</translation>
    </message>
    <message>
        <source>Очистить список</source>
        <translation>Clear the list</translation>
    </message>
    <message>
        <source>Статус:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Статус поиска</source>
        <translation>Search status</translation>
    </message>
    <message>
        <source>В списке:</source>
        <translation>In the list:</translation>
    </message>
    <message>
        <source>Затрачено времени:</source>
        <translation>Time taken:</translation>
    </message>
    <message>
        <source>Результаты:</source>
        <translation>Results:</translation>
    </message>
    <message>
        <source>Найденные файлы</source>
        <translation>Found files</translation>
    </message>
    <message>
        <source>Папка назначения</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>Сортировать по:</source>
        <translation>Sort by:</translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Состояние:</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source> Статус сортировки</source>
        <translation> Sort status</translation>
    </message>
    <message>
        <source>Затрачено времени: %1</source>
        <translation>Time taken: %1</translation>
    </message>
    <message>
        <source>В списке: %1</source>
        <translation>In the list: %1</translation>
    </message>
    <message>
        <source>Идет поиск...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Поиск завершен</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <source>&amp;Выбрать</source>
        <translation>&amp;Choose</translation>
    </message>
    <message>
        <source>&amp;Тип файла:</source>
        <translation>&amp;File type:</translation>
    </message>
    <message>
        <source>&amp;Поиск</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>&amp;Отмена</source>
        <translation>C&amp;ancel</translation>
    </message>
    <message>
        <source>&amp;Добавлять</source>
        <translation>A&amp;ppend</translation>
    </message>
    <message>
        <source>&amp;Месяц</source>
        <translation>&amp;Month</translation>
    </message>
    <message>
        <source>&amp;Число</source>
        <translation>&amp;Day</translation>
    </message>
    <message>
        <source>Дате &amp;изменения</source>
        <translation>Date m&amp;odified</translation>
    </message>
    <message>
        <source>Дате со&amp;здания</source>
        <translation>Date c&amp;reated</translation>
    </message>
    <message>
        <source>&amp;Расширению</source>
        <translation>E&amp;xtension</translation>
    </message>
    <message>
        <source>&amp;Дате съёмки</source>
        <translation>Date &amp;taken</translation>
    </message>
    <message>
        <source>&amp;Копировать</source>
        <translation>Co&amp;py</translation>
    </message>
    <message>
        <source>&amp;Переместить</source>
        <translation>Mo&amp;ve</translation>
    </message>
    <message>
        <source>Пропускать &amp;одинаковые</source>
        <translation>Skip &amp;identical files</translation>
    </message>
    <message>
        <source>Вид п&amp;апок:</source>
        <translation>Folder &amp;layout:</translation>
    </message>
    <message>
        <source>Названия месяцев</source>
        <translation>Month names</translation>
    </message>
    <message>
        <source>Номера месяцев</source>
        <translation>Month numbers</translation>
    </message>
    <message>
        <source>Номер и название</source>
        <translation>Number and name</translation>
    </message>
    <message>
        <source>Одним уровнем</source>
        <translation>One level</translation>
    </message>
    <message>
        <source>Сор&amp;тировать</source>
        <translation>&amp;Sort</translation>
    </message>
    <message>
        <source>Отм&amp;ена</source>
        <translation>C&amp;ancel</translation>
    </message>
    <message>
        <source>Пример: %1 (число %2 любого месяца)</source>
        <translation>Example: %1 (day %2 of any month)</translation>
    </message>
    <message>
        <source>Пример: %1</source>
        <translation>Example: %1</translation>
    </message>
    <message>
        <source>Открыть папку &amp;назначения</source>
        <translation>Open destination &amp;folder</translation>
    </message>
    <message>
        <source>%1 из %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>%1 из %2, %3 МБ/с, осталось %4</source>
        <translation>%1 of %2, %3 MB/s, %4 left</translation>
    </message>
    <message>
        <source>От&amp;чёт</source>
        <translation>R&amp;eport</translation>
    </message>
    <message>
        <source>Предпро&amp;смотр</source>
        <translation>Previe&amp;w</translation>
    </message>
    <message>
        <source>Отменить последнюю сортировку</source>
        <translation>Undo last sort</translation>
    </message>
    <message>
        <source>Журнал сортировок…</source>
        <translation>Sort journal…</translation>
    </message>
    <message>
        <source>%1. Сортировку нельзя будет отменить. Продолжить без журнала?</source>
        <translation>%1. The sort could not be undone. Go on without the journal?</translation>
    </message>
    <message>
        <source>Файлы возвращаются на место…</source>
        <translation>Putting the files back…</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отмена сортировки</source>
        <translation>Undoing the sort</translation>
    </message>
    <message>
        <source>Отменить сортировку от %1 из «%2» в «%3»?</source>
        <translation>Undo the sort of %1 from “%2” into “%3”?</translation>
    </message>
    <message>
        <source>Перемещённые файлы вернутся на свои места (файлов: %1).</source>
        <translation>Moved files will go back to their places (files: %1).</translation>
    </message>
    <message>
        <source>Копии будут удалены (файлов: %1).</source>
        <translation>Copies will be removed (files: %1).</translation>
    </message>
    <message>
        <source>Копии, чьи оригиналы удалены или изменены, останутся (файлов: %1).</source>
        <translation>Copies whose originals are gone or changed will stay (files: %1).</translation>
    </message>
    <message>
        <source>Изменённые после сортировки файлы останутся как есть (файлов: %1).</source>
        <translation>Files changed since the sort will stay as they are (files: %1).</translation>
    </message>
    <message>
        <source>Более поздние сортировки в те же папки ещё не отменены (№ %1): сначала отмените их.</source>
        <translation>Later sorts into the same folders are not undone yet (%1): undo them first.</translation>
    </message>
    <message>
        <source>%1. Отложить его в сторону и начать новый журнал? Старый останется рядом под другим именем.</source>
        <translation>%1. Set it aside and begin a new journal? The old one stays beside it under another name.</translation>
    </message>
    <message>
        <source>Старый журнал сортировок сохранён как «%1»</source>
        <translation>The old sorts&apos; journal was kept as “%1”</translation>
    </message>
    <message>
        <source>Добавлять найденные файлы к списку, а не начинать его заново</source>
        <translation>Add the files found to the list instead of starting it anew</translation>
    </message>
    <message>
        <source>«Сортировать» и «Предпросмотр» станут доступны после поиска.</source>
        <translation>Sort and Preview become available once a search has run.</translation>
    </message>
    <message>
        <source>Папка месяца под папкой года</source>
        <translation>A month folder below the year folder</translation>
    </message>
    <message>
        <source>Папка числа под папкой месяца</source>
        <translation>A day folder below the month folder</translation>
    </message>
    <message>
        <source>Дата из самой фотографии или видео (EXIF, XMP, заголовок видео); у файла без неё — дата изменения</source>
        <translation>The date in the photo or video itself (EXIF, XMP, the video header); for a file without one, its modification date</translation>
    </message>
    <message>
        <source>Исходный файл удаляется, только когда его копия уже записана на диск</source>
        <translation>The original is removed only once its copy is on the disk</translation>
    </message>
    <message>
        <source>Не делать второй копии, если такой же файл (тот же размер, те же байты) уже есть в папке назначения под его именем или именем «(n)»</source>
        <translation>Make no second copy when an identical file (same size, same bytes) is already in the destination under its name or a “(n)” name</translation>
    </message>
    <message>
        <source>Как называются и вкладываются папки дат</source>
        <translation>How the date folders are named and nested</translation>
    </message>
    <message>
        <source>Показать, куда попадёт каждый файл, ничего не записывая</source>
        <translation>Show where each file would go, writing nothing</translation>
    </message>
    <message>
        <source>Поиск завершен, не прочитано папок: %1 (см. «Отчёт»)</source>
        <translation>Search finished; folders not read: %1 (see “Report”)</translation>
    </message>
    <message>
        <source>Пропускать служебные &amp;файлы</source>
        <translation>Skip s&amp;ystem files</translation>
    </message>
    <message>
        <source>Файлы с диска «%1» будут перемещены (файлов: %2): на нём их не останется.</source>
        <translation>The files on “%1” will be moved (files: %2): none of them will stay on that disk.</translation>
    </message>
    <message>
        <source>&amp;Без даты в папку:</source>
        <translation>&amp;Undated into:</translation>
    </message>
    <message>
        <source>При сортировке по дате съёмки файлы без неё (ни в самом файле, ни в его имени) попадут в эту папку в папке назначения, а не в папку по дате изменения.</source>
        <translation>When sorting by date taken, files without one (neither in the file nor in its name) go into this folder in the destination, instead of a folder by their modification date.</translation>
    </message>
    <message>
        <source>Без даты</source>
        <translation>Undated</translation>
    </message>
    <message>
        <source>Папка для файлов без даты съёмки</source>
        <translation>Folder for files without a date taken</translation>
    </message>
    <message>
        <source>«%1» не годится как папка для файлов без даты: нужно одно имя, без / \ : * ? &quot; &lt; &gt; | и без точки или пробела в конце.</source>
        <translation>“%1” can&apos;t be the folder for undated files: it must be one name, without / \ : * ? &quot; &lt; &gt; | and without a dot or space at its end.</translation>
    </message>
    <message>
        <source>Доступно, когда папка поиска на съёмном диске (карта памяти, флешка)</source>
        <translation>Available when the search folder is on a removable disk (a memory card, a USB stick)</translation>
    </message>
    <message>
        <source>Проверяется, на съёмном ли диске папка поиска…</source>
        <translation>Checking whether the search folder is on a removable disk…</translation>
    </message>
    <message>
        <source>Когда все файлы записаны, отключить диск «%1», чтобы его можно было вынуть</source>
        <translation>Once every file is written, switch off the disk “%1” so that it can be removed</translation>
    </message>
    <message>
        <source>Недоступно: %1</source>
        <translation>Not available: %1</translation>
    </message>
    <message>
        <source>Изв&amp;лечь карту после сортировки</source>
        <translation>E&amp;ject the card after sorting</translation>
    </message>
    <message>
        <source>карта не извлечена: не все файлы записаны</source>
        <translation>the card was not ejected: not every file was written</translation>
    </message>
    <message>
        <source>извлекается диск…</source>
        <translation>ejecting the disk…</translation>
    </message>
    <message>
        <source>Сп&amp;утники со снимком</source>
        <translation>With compa&amp;nions</translation>
    </message>
    <message>
        <source>Файлы описания (.xmp, .thm, .aae...), видео живого фото и JPEG рядом с RAW попадут в папку своего снимка, по его дате. Сортируются только файлы, подходящие под шаблон.</source>
        <translation>Sidecars (.xmp, .thm, .aae...), a Live Photo&apos;s video and a JPEG beside its RAW go to their photo&apos;s folder, by its date. Only files that match the pattern are sorted.</translation>
    </message>
    <message>
        <source>Пропускать у&amp;же
отсортированные</source>
        <translation>Skip files sorted
&amp;before</translation>
    </message>
    <message>
        <source>Файлы, которые уже были отсортированы в эту папку назначения (где бы они ни лежали сейчас), останутся на месте; в отчёте будет сказано, где их копия.</source>
        <translation>Files sorted into this destination before (wherever they are now) stay where they are; the report says where their copy is.</translation>
    </message>
    <message>
        <source>Час&amp;ы камеры…</source>
        <translation>Camera cloc&amp;k…</translation>
    </message>
    <message>
        <source>Сдвиг часов камеры и час, с которого начинается день, для сортировки по дате съёмки.</source>
        <translation>The camera clock&apos;s shift and the hour a day starts at, for sorting by date taken.</translation>
    </message>
    <message>
        <source>Свой шаблон…</source>
        <translation>Own template…</translation>
    </message>
    <message>
        <source>Просмотр папки назначения: файлов %1</source>
        <translation>Looking through the destination: %1 files</translation>
    </message>
</context>
<context>
    <name>brelk::TForm2</name>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Выбор папки</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>Папки:</source>
        <translation>Folders:</translation>
    </message>
    <message>
        <source>Папки</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Путь к папке</source>
        <translation>Folder path</translation>
    </message>
    <message>
        <source>Путь к выбранной папке; можно ввести другой и нажать Enter</source>
        <translation>The path of the selected folder; type another and press Enter</translation>
    </message>
    <message>
        <source>&amp;Новая папка</source>
        <translation>&amp;New folder</translation>
    </message>
    <message>
        <source>Создать папку в выбранной папке</source>
        <translation>Make a folder in the selected folder</translation>
    </message>
    <message>
        <source>Новая папка</source>
        <translation>New folder</translation>
    </message>
    <message>
        <source>Не удалось создать папку в «%1»</source>
        <translation>Could not make a folder in “%1”</translation>
    </message>
</context>
<context>
    <name>brelk::TemplateDialog</name>
    <message>
        <source>Шаблон папок: %1 (символ %2)</source>
        <translation>Folder template: %1 (character %2)</translation>
    </message>
    <message>
        <source>Шаблон имён: %1 (символ %2)</source>
        <translation>Name template: %1 (character %2)</translation>
    </message>
    <message>
        <source>Шаблон папок: карты и флешки (FAT, exFAT) не примут в имени папки символы : * ? &quot; &lt; &gt; | \</source>
        <translation>Folder template: cards and sticks (FAT, exFAT) take none of : * ? &quot; &lt; &gt; | \ in a folder&apos;s name</translation>
    </message>
    <message>
        <source>Шаблоны папок и имён</source>
        <translation>Folder and name templates</translation>
    </message>
    <message>
        <source>&amp;Папки:</source>
        <translation>&amp;Folders:</translation>
    </message>
    <message>
        <source>&amp;Имена:</source>
        <translation>&amp;Names:</translation>
    </message>
    <message>
        <source>Расширение добавляется само, если в шаблоне имён нет {ext}. {seq:4} — не меньше 4 цифр, {name:lower} — строчными, {model|Без камеры} — текст на случай пустого значения.</source>
        <translation>The extension follows unless the name template has {ext}. {seq:4} gives at least 4 digits, {name:lower} small letters, {model|No camera} a text for an empty value.</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Вставить поле…</source>
        <translation>Insert a field…</translation>
    </message>
    <message>
        <source>Год</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>Месяц, число</source>
        <translation>Month, number</translation>
    </message>
    <message>
        <source>Месяц, название</source>
        <translation>Month, name</translation>
    </message>
    <message>
        <source>Число</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>Час</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>Минута</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>Секунда</source>
        <translation>Second</translation>
    </message>
    <message>
        <source>День года</source>
        <translation>Day of the year</translation>
    </message>
    <message>
        <source>Неделя (ISO)</source>
        <translation>Week (ISO)</translation>
    </message>
    <message>
        <source>Откуда дата</source>
        <translation>Where the date came from</translation>
    </message>
    <message>
        <source>Имя файла без расширения</source>
        <translation>File name without extension</translation>
    </message>
    <message>
        <source>Расширение</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Папка файла</source>
        <translation>The file&apos;s folder</translation>
    </message>
    <message>
        <source>Папка над ней</source>
        <translation>The folder above it</translation>
    </message>
    <message>
        <source>Производитель камеры</source>
        <translation>Camera maker</translation>
    </message>
    <message>
        <source>Модель камеры</source>
        <translation>Camera model</translation>
    </message>
    <message>
        <source>Номер в сортировке</source>
        <translation>Number in the sort</translation>
    </message>
    <message>
        <source>Номер за день</source>
        <translation>Number in the day</translation>
    </message>
    <message>
        <source>(сама папка назначения)</source>
        <translation>(the destination folder itself)</translation>
    </message>
    <message>
        <source>Снимок сегодня, %1: %2</source>
        <translation>A photo of today, %1: %2</translation>
    </message>
    <message>
        <source>Снимок сегодня: %1 → %2</source>
        <translation>A photo of today: %1 → %2</translation>
    </message>
    <message>
        <source>Первый файл списка, %1: %2</source>
        <translation>The first listed file, %1: %2</translation>
    </message>
    <message>
        <source>Первый файл списка: %1 → %2</source>
        <translation>The first listed file: %1 → %2</translation>
    </message>
</context>
<context>
    <name>brelk::TemplateText</name>
    <message>
        <source>нет закрывающей «}»</source>
        <translation>no closing “}”</translation>
    </message>
    <message>
        <source>«}» без открывающей «{»</source>
        <translation>a “}” without its “{”</translation>
    </message>
    <message>
        <source>неизвестное поле</source>
        <translation>unknown field</translation>
    </message>
    <message>
        <source>неверная ширина</source>
        <translation>invalid width</translation>
    </message>
    <message>
        <source>после «:» нужны ширина, lower или upper</source>
        <translation>“:” needs a width, lower or upper after it</translation>
    </message>
    <message>
        <source>папки не могут начинаться с «/»</source>
        <translation>folders can&apos;t begin with “/”</translation>
    </message>
    <message>
        <source>папка не может называться «.» или «..»</source>
        <translation>a folder can&apos;t be named “.” or “..”</translation>
    </message>
    <message>
        <source>в имени файла не может быть «/»</source>
        <translation>a file name can&apos;t hold “/”</translation>
    </message>
    <message>
        <source>имя может оказаться пустым</source>
        <translation>the name may come out empty</translation>
    </message>
    <message>
        <source>папки «%1»</source>
        <translation>folders “%1”</translation>
    </message>
    <message>
        <source>имена «%1»</source>
        <translation>names “%1”</translation>
    </message>
</context>
<context>
    <name>brelk::Transfer</name>
    <message>
        <source>Не указан файл</source>
        <translation>No file given</translation>
    </message>
    <message>
        <source>Папка назначения не найдена</source>
        <translation>Destination folder not found</translation>
    </message>
    <message>
        <source>Папка назначения «%1» была удалена</source>
        <translation>Destination folder “%1” was removed</translation>
    </message>
    <message>
        <source>Место назначения не является папкой</source>
        <translation>The destination is not a folder</translation>
    </message>
    <message>
        <source>Файл не перенесён</source>
        <translation>The file was not transferred</translation>
    </message>
    <message>
        <source>Не удалось подобрать свободное имя</source>
        <translation>No free name could be found</translation>
    </message>
    <message>
        <source> (имя «%1»)</source>
        <translation> (name “%1”)</translation>
    </message>
    <message>
        <source>Файл скопирован в «%1», но исходный файл не удалён: </source>
        <translation>The file was copied to “%1”, but the original was not removed: </translation>
    </message>
    <message>
        <source>Ссылка «%1» не сохранена на диске надёжно: %2</source>
        <translation>The link “%1” was not safely saved to disk: %2</translation>
    </message>
    <message>
        <source>на его месте теперь другой файл</source>
        <translation>another file now stands in its place</translation>
    </message>
    <message>
        <source>Этот файл уже перемещён в «%1»</source>
        <translation>This file has already been moved to “%1”</translation>
    </message>
    <message>
        <source>Временный файл «%1» был подменён или удалён другой программой; файл не помещён в папку</source>
        <translation>The temporary file “%1” was replaced or removed by another program; the file was not put into the folder</translation>
    </message>
    <message>
        <source>копию подменили или удалили</source>
        <translation>the copy was replaced or removed</translation>
    </message>
    <message>
        <source>он изменился после копирования</source>
        <translation>it changed after it was copied</translation>
    </message>
    <message>
        <source>Не подтверждено, что перемещённые файлы удалены из «%1» (копии на месте): %2</source>
        <translation>Not confirmed that the moved files were removed from “%1” (the copies are in place): %2</translation>
    </message>
    <message>
        <source>Копия не сохранена на диске надёжно: %1</source>
        <translation>The copy was not safely saved to disk: %1</translation>
    </message>
    <message>
        <source>копия не сохранена на диске надёжно: %1</source>
        <translation>the copy was not safely saved to disk: %1</translation>
    </message>
    <message>
        <source>Не подтверждено, что файл «%1» записан на диск (исходный файл на месте): %2</source>
        <translation>It is not confirmed that “%1” was written to the disk (the original is kept): %2</translation>
    </message>
    <message>
        <source>Папка назначения была переименована в «%1»</source>
        <translation>Destination folder was renamed to “%1”</translation>
    </message>
</context>
<context>
    <name>brelk::TransferReason</name>
    <message>
        <source>Файл не найден</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Нет места на диске</source>
        <translation>No space left on the disk</translation>
    </message>
    <message>
        <source>Превышена дисковая квота</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>Диск защищён от записи</source>
        <translation>The disk is write-protected</translation>
    </message>
    <message>
        <source>Нет прав доступа</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Слишком длинное имя</source>
        <translation>Name too long</translation>
    </message>
    <message>
        <source>Часть пути не является папкой</source>
        <translation>Part of the path is not a folder</translation>
    </message>
    <message>
        <source>Это папка</source>
        <translation>This is a folder</translation>
    </message>
    <message>
        <source>Слишком много символических ссылок</source>
        <translation>Too many symbolic links</translation>
    </message>
    <message>
        <source>Ошибка чтения или записи на диске (диск мог быть извлечён)</source>
        <translation>Read or write error on the disk (it may have been removed)</translation>
    </message>
    <message>
        <source>Файл занят</source>
        <translation>The file is busy</translation>
    </message>
    <message>
        <source>Открыто слишком много файлов</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>Файл слишком велик для этого диска</source>
        <translation>The file is too large for this disk</translation>
    </message>
    <message>
        <source>Файл с таким именем уже существует</source>
        <translation>A file with this name already exists</translation>
    </message>
    <message>
        <source>Диск не принимает такое имя или такое действие</source>
        <translation>The disk does not accept this name or this action</translation>
    </message>
    <message>
        <source>Диск не поддерживает это действие</source>
        <translation>The disk does not support this action</translation>
    </message>
    <message>
        <source>Файл на другом диске</source>
        <translation>The file is on another disk</translation>
    </message>
    <message>
        <source>Диск недоступен (мог быть извлечён)</source>
        <translation>The disk is not available (it may have been removed)</translation>
    </message>
    <message>
        <source>Сетевой диск не отвечает</source>
        <translation>The network disk does not answer</translation>
    </message>
    <message>
        <source>Недостаточно памяти</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>Имя содержит знаки, недопустимые на этом диске</source>
        <translation>The name holds characters this disk does not allow</translation>
    </message>
    <message>
        <source>Системная ошибка № %1</source>
        <translation>System error %1</translation>
    </message>
    <message>
        <source>Отменено пользователем</source>
        <translation>Cancelled by the user</translation>
    </message>
    <message>
        <source>Это не обычный файл</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>Файл изменился во время копирования</source>
        <translation>The file changed while it was being copied</translation>
    </message>
    <message>
        <source>Файл больше 4 ГБ, а диск назначения (FAT32) не может хранить такие файлы</source>
        <translation>The file is larger than 4 GB, which the destination disk (FAT32) cannot hold</translation>
    </message>
</context>
<context>
    <name>brelk::TransferWindows</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Обработка файла «%1»…</source>
        <translation>Processing “%1”…</translation>
    </message>
    <message>
        <source>Не удалось обработать файл
%1

%2</source>
        <translation>Could not process the file
%1

%2</translation>
    </message>
    <message>
        <source>Больше не показывать в этой сортировке</source>
        <translation>Don&apos;t show again during this sort</translation>
    </message>
</context>
<context>
    <name>brelk::Undo</name>
    <message>
        <source>Имя «%1» уже занято другим файлом</source>
        <translation>The name “%1” is taken by another file</translation>
    </message>
    <message>
        <source>Файл «%1» изменён, заменён или удалён после сортировки: он оставлен как есть</source>
        <translation>“%1” was changed, replaced or removed after the sort: it was left as it is</translation>
    </message>
    <message>
        <source>Отменять нечего: нет сортировки, которую можно отменить</source>
        <translation>Nothing to undo: there is no sort that can be undone</translation>
    </message>
    <message>
        <source>Не удаётся записать журнал сортировок «%1»: %2</source>
        <translation>Can&apos;t write the sort journal “%1”: %2</translation>
    </message>
    <message>
        <source>Не удаётся записать журнал сортировок «%1»</source>
        <translation>Can&apos;t write the sort journal “%1”</translation>
    </message>
    <message>
        <source>Сортировка отменена</source>
        <translation>Sort undone</translation>
    </message>
    <message>
        <source>Отмена сортировки прервана</source>
        <translation>Undo of the sort stopped</translation>
    </message>
    <message numerus="yes">
        <source>возвращено на место: %n</source>
        <translation>
            <numerusform>%n file put back</numerusform>
            <numerusform>%n files put back</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>удалено копий: %n</source>
        <translation>
            <numerusform>%n copy removed</numerusform>
            <numerusform>%n copies removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>удалено пустых папок: %n</source>
        <translation>
            <numerusform>%n empty folder removed</numerusform>
            <numerusform>%n empty folders removed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>оставлено как есть: %n</source>
        <translation>
            <numerusform>%n file left as it is</numerusform>
            <numerusform>%n files left as they are</numerusform>
        </translation>
    </message>
    <message>
        <source>Журнал сортировок «%1» занят другой программой</source>
        <translation>The sorts&apos; journal “%1” is in use by another program</translation>
    </message>
    <message>
        <source>Журнал сортировок «%1» повреждён или не является журналом</source>
        <translation>The sorts&apos; journal “%1” is damaged or is no journal</translation>
    </message>
    <message>
        <source>Журнал сортировок «%1» записан более новой версией Brelk</source>
        <translation>The sorts&apos; journal “%1” was written by a newer version of Brelk</translation>
    </message>
    <message>
        <source>В журнале нет сортировки № %1</source>
        <translation>The journal has no sort %1</translation>
    </message>
    <message>
        <source>Эта сортировка уже отменяется другой программой</source>
        <translation>This sort is being undone by another program already</translation>
    </message>
    <message>
        <source>«%1»: оригинал удалён — копия оставлена</source>
        <translation>“%1”: the original is gone — the copy is kept</translation>
    </message>
    <message>
        <source>Папка «%1» заменена ссылкой, файлом или другой папкой после сортировки: файл оставлен как есть</source>
        <translation>The folder “%1” was replaced by a link, a file or another folder since the sort: the file is left as it is</translation>
    </message>
    <message>
        <source>Диска с папкой «%1» нет на месте: вставьте его и запустите отмену снова</source>
        <translation>The disk of the folder “%1” is not there: plug it in and run the undo again</translation>
    </message>
    <message>
        <source>«%1» перемещён более поздней сортировкой: сначала отмените её</source>
        <translation>“%1” was moved on by a later sort: undo that one first</translation>
    </message>
    <message>
        <source>Сортировка отменена не полностью</source>
        <translation>Sort partly undone</translation>
    </message>
    <message>
        <source>«%1» — возможно, копия, названная перед сбоем сортировки, а возможно, такой же файл, что был там раньше: он оставлен, удалите его сами, если он не нужен</source>
        <translation>“%1” may be a copy named as the sort was cut short, or an identical file that was there before: it is left; delete it yourself if you don&apos;t need it</translation>
    </message>
</context>
</TS>
