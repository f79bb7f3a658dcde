// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/row_naming.h"
#include "core/date_text.h"
#include "core/destination_rules.h"
#include "core/path_template.h"
#include "core/result.h"
#include "core/results_list.h"
#include "forms/window_choices.h"

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace brelk {

// The name template that leaves every name as it is.
inline constexpr const char* kOwnNameTemplate = "{name}";

// The templates read; a name template that keeps names ({name}) is none, as the sort without
// templates has it. `refused`: why a text is no template, worded; empty when both are.
struct ReadTemplates {
    std::optional<PathTemplate> folders;
    std::optional<PathTemplate> names;
    QString refused;
};
ReadTemplates readTemplates(const TemplateTexts& texts);

// Why the templates can't be used, worded; empty when they can: a text that is no template,
// a folder level with a character FAT and exFAT refuse in a folder name, or a file of today
// (todaysExample()) that would get a name or level no disk takes.
QString templateRefusal(const TemplateTexts& texts, const DateSettings& dates);

// Where a photo of today, IMG_0001.JPG from a camera's DCIM/100CANON, would go by the templates
// (the folder relative to the destination), through the checks the sort makes. Its make and
// model are empty, as the sort has them.
Result<RowPlace> todaysExample(const ReadTemplates& templates, const DateSettings& dates);

// "Шаблоны папок и имён": the folder and name templates, a token picker for each, an example
// of each under it (a file of today, and the list's first file) and the reason a template is
// refused, with OK off while it is.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    // `list` and `rule`: the window's list and "Сортировать по", for the first listed file's
    // example; the list must outlive the dialog.
    TemplateDialog(QWidget* parent, const DateSettings& dates, const ResultsList& list,
                   SortRule rule, const TemplateTexts& texts);

    TemplateTexts texts() const;

private:
    QComboBox* tokenPicker(QLineEdit* edit, const char* name);
    // The examples and the refusal for the texts as they stand.
    void follow();
    // The list's first file's place, when there is a list.
    std::optional<Result<RowPlace>> listedPlace(const ReadTemplates& templates) const;

    const DateSettings& dates_;
    const ResultsList& list_;
    SortRule rule_;
    QLineEdit* folders_ = nullptr;
    QLineEdit* names_ = nullptr;
    QLabel* folderExample_ = nullptr;
    QLabel* nameExample_ = nullptr;
    QLabel* refusal_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace brelk
