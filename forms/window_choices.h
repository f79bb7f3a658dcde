// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace brelk {

// The folder and name templates as the person writes them; the same text in every language.
struct TemplateTexts {
    QString folders;
    QString names;
    friend bool operator==(const TemplateTexts&, const TemplateTexts&) = default;
};

// The main window's choices as values, as they are kept between starts. Put back into the
// window, an empty field changes nothing, and neither does an index the window has no item for.
struct WindowChoices {
    // Empty while the search tab's edit shows its own start text, which names no folder.
    std::optional<std::string> searchFolder;
    std::optional<std::string> sortFolder;
    std::optional<QString> pattern;
    // "Сортировать по:", "Файлы" and "Вид папок", as the index of the item chosen.
    std::optional<int> rule;
    std::optional<int> mode;
    std::optional<int> layout;
    std::optional<bool> month;
    std::optional<bool> day;
    std::optional<bool> skipIdentical;
    std::optional<bool> skipClutter;
    std::optional<bool> skipSorted;
    std::optional<bool> companions;
    // Files without a date taken into a folder of their own, and its name.
    std::optional<bool> undatedFolder;
    std::optional<QString> undatedName;
    // "Часы камеры", as the command line's --shift and --day-starts write them.
    std::optional<QString> clockShift;
    std::optional<QString> dayStart;
    // The templates of "Свой шаблон…", the last item of "Вид папок".
    std::optional<TemplateTexts> templates;
    // The sources' removable disk ejected after a sort.
    std::optional<bool> eject;
};

} // namespace brelk
