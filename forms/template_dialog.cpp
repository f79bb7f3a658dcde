// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/template_dialog.h"

#include "core/date_source.h"
#include "forms/named_control.h"
#include "text/failure_text.h"
#include "text/template_text.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

namespace brelk {

namespace {

// What FAT and exFAT refuse in a folder's name; the transfer makes a file's name safe, a
// folder's it can't.
bool refusedByFat(std::string_view text) {
    // The cast matters where char is signed: the bytes of "П" are 0xD0 0x9F, both negative as
    // signed char, and would pass for control characters below 0x20. '/' is not in the set, since
    // in a folder template it parts the levels.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view(":*?\"<>|\\").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Looks at the text the template itself brings, its literals and its fallbacks; the values that
// tokens take from a file are not known here.
bool fatRefusesAPart(const PathTemplate& pattern) {
    for (const TemplatePart& part : pattern.parts) {
        if (refusedByFat(part.literal) || refusedByFat(part.fallback)) {
            return true;
        }
    }
    return false;
}

QString fromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Without a '/', rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
QString lastName(const std::string& path) {
    return fromBytes(path.substr(path.rfind('/') + 1));
}

} // namespace

// Gives either the parsed templates or the first refusal, never both: the folder template is read
// first, and a fault there leaves the name template unread.
ReadTemplates readTemplates(const TemplateTexts& texts) {
    ReadTemplates read;
    const auto refused = [&read](const QString& which, const TemplateParse& parsed) {
        // Drops a folder template already accepted when the name template is the one refused. The
        // position counts from zero and the message from one, so 4 is told as 5.
        read = {};
        read.refused = which.arg(fromBytes(templateFaultText(parsed.error))).arg(parsed.at + 1);
        return read;
    };
    const TemplateParse folders = parseTemplate(texts.folders.toStdString(), TemplateUse::Folders);
    if (!folders.ok()) {
        return refused(TemplateDialog::tr("Шаблон папок: %1 (символ %2)"), folders);
    }
    read.folders = folders.value;
    // The template that stands for the file's own name is not parsed; names stays unset.
    if (texts.names != QLatin1String(kOwnNameTemplate)) {
        const TemplateParse names = parseTemplate(texts.names.toStdString(), TemplateUse::Name);
        if (!names.ok()) {
            return refused(TemplateDialog::tr("Шаблон имён: %1 (символ %2)"), names);
        }
        read.names = names.value;
    }
    return read;
}

// Goes from the cheapest check to the fullest: syntax, characters FAT refuses, then a trial with
// sample values. The first fault is the answer; an empty string means the templates can be used.
QString templateRefusal(const TemplateTexts& texts, const DateSettings& dates) {
    const ReadTemplates read = readTemplates(texts);
    if (!read.refused.isEmpty()) {
        return read.refused;
    }
    if (read.folders && fatRefusesAPart(*read.folders)) {
        return TemplateDialog::tr("Шаблон папок: карты и флешки (FAT, exFAT) не примут в имени "
                                  "папки символы : * ? \" < > | \\");
    }
    // A template can be well formed and still fail once its tokens are filled in, so it is tried
    // on a made-up picture of today.
    const Result<RowPlace> today = todaysExample(read, dates);
    if (!today) {
        return fromBytes(failureText(today.reason()));
    }
    return {};
}

// Needs no listed file, so there is an example with an empty list too. The name and extension must
// match the "IMG_0001.JPG" that follow() shows as the source. No camera make or model is filled
// in, so a token such as {model|Без камеры} has only its fallback to show.
Result<RowPlace> todaysExample(const ReadTemplates& templates, const DateSettings& dates) {
    const QDate day = QDate::currentDate();
    const QTime now = QTime::currentTime();
    TemplateValues values;
    values.date = CivilDate{day.year(), day.month(), day.day()};
    values.hour = now.hour();
    values.minute = now.minute();
    values.second = now.second();
    values.source = std::string(dateSourceName(DateSource::Exif));
    values.name = "IMG_0001";
    values.ext = "JPG";
    values.folder = "100CANON";
    values.parent = "DCIM";
    values.seq = 1;
    values.daySeq = 1;
    return placeByTemplates({}, {}, templates.folders, templates.names, values, true, dates);
}

TemplateDialog::TemplateDialog(QWidget* parent, const DateSettings& dates, const ResultsList& list,
                               SortRule rule, const TemplateTexts& texts)
    : QDialog(parent), dates_(dates), list_(list), rule_(rule) {
    setObjectName(QStringLiteral("TemplateDialog"));
    setWindowTitle(tr("Шаблоны папок и имён"));
    auto* layout = new QVBoxLayout(this);
    // The edit and the example label come in as references to the members, which are set here. The
    // edit must exist before its picker, whose handler keeps the pointer.
    const auto field = [this, layout](const QString& caption, QLineEdit*& edit,
                                      const char* editName, const char* pickerName,
                                      QLabel*& example, const char* exampleName) {
        auto* form = new QFormLayout;
        edit = named(new QLineEdit(this), editName);
        edit->setMinimumWidth(420);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        form->addRow(QString(), tokenPicker(edit, pickerName));
        example = named(new QLabel(this), exampleName);
        // The example holds names from the list; left to guess the format, QLabel could take a
        // name with tags in it for rich text.
        example->setTextFormat(Qt::PlainText);
        example->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString(), example);
        layout->addLayout(form);
    };
    field(tr("&Папки:"), folders_, "FolderTemplateEdit", "FolderTokenBox", folderExample_,
          "FolderExample");
    field(tr("&Имена:"), names_, "NameTemplateEdit", "NameTokenBox", nameExample_, "NameExample");
    auto* hint = new QLabel(tr("Расширение добавляется само, если в шаблоне имён нет {ext}. "
                               "{seq:4} — не меньше 4 цифр, {name:lower} — строчными, "
                               "{model|Без камеры} — текст на случай пустого значения."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    refusal_ = named(new QLabel(this), "TemplateRefusal");
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(refusal_);
    buttons_ = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                     "TemplateButtons");
    buttons_->button(QDialogButtonBox::Ok)->setText(tr("ОК"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The texts go in before textChanged is connected, so follow() doesn't run with one edit
    // filled and the other still empty; the call at the end sets the examples, the refusal and the
    // OK button once.
    folders_->setText(texts.folders);
    names_->setText(texts.names);
    for (QLineEdit* edit : {folders_, names_}) {
        connect(edit, &QLineEdit::textChanged, this, &TemplateDialog::follow);
    }
    follow();
}

TemplateTexts TemplateDialog::texts() const {
    return {folders_->text(), names_->text()};
}

QComboBox* TemplateDialog::tokenPicker(QLineEdit* edit, const char* name) {
    auto* picker = named(new QComboBox(this), name);
    picker->addItem(tr("Вставить поле…"));
    const std::pair<TemplateToken, QString> labels[] = {
        {TemplateToken::Year, tr("Год")},
        {TemplateToken::Month, tr("Месяц, число")},
        {TemplateToken::MonthName, tr("Месяц, название")},
        {TemplateToken::Day, tr("Число")},
        {TemplateToken::Hour, tr("Час")},
        {TemplateToken::Minute, tr("Минута")},
        {TemplateToken::Second, tr("Секунда")},
        {TemplateToken::DayOfYear, tr("День года")},
        {TemplateToken::Week, tr("Неделя (ISO)")},
        {TemplateToken::Source, tr("Откуда дата")},
        {TemplateToken::Name, tr("Имя файла без расширения")},
        {TemplateToken::Ext, tr("Расширение")},
        {TemplateToken::Folder, tr("Папка файла")},
        {TemplateToken::Parent, tr("Папка над ней")},
        {TemplateToken::Make, tr("Производитель камеры")},
        {TemplateToken::Model, tr("Модель камеры")},
        {TemplateToken::Seq, tr("Номер в сортировке")},
        {TemplateToken::DaySeq, tr("Номер за день")},
    };
    // The item shows label and token, as in "Имя файла без расширения  {name}", and carries
    // "{name}" alone as its data, which is what gets inserted.
    for (const auto& [token, label] : labels) {
        const QString text =
            QLatin1Char('{') + QString::fromLatin1(tokenSpelling(token)) + QLatin1Char('}');
        picker->addItem(QStringLiteral("%1  %2").arg(label, text), text);
    }
    // The token goes in where the cursor stood (over the selection), and the picker is ready
    // for the next one.
    connect(picker, &QComboBox::currentIndexChanged, this, [picker, edit](int index) {
        // Index 0 is the caption and carries no token. Setting the picker back to 0 below calls
        // this handler again, and that call ends here.
        if (index <= 0) {
            return;
        }
        edit->insert(picker->itemData(index).toString());
        // Without this, choosing the same field twice would not change the index, and the second
        // choice would insert nothing.
        picker->setCurrentIndex(0);
        edit->setFocus();
    });
    return picker;
}

// Three outcomes: nullopt when there is no listed file, a failure when the first one can't be
// placed, otherwise its place. Files start at row 1, so a row count below 2 means an empty list.
std::optional<Result<RowPlace>> TemplateDialog::listedPlace(const ReadTemplates& templates) const {
    if (list_.rowCount() < 2 || list_.cell(ResultsList::Path, 1).empty()) {
        return std::nullopt;
    }
    // The date taken is read only by the sort and its preview: the example goes by the
    // modification date under that rule.
    const SortRule rule = rule_ == SortRule::DateTaken ? SortRule::ModificationDate : rule_;
    const DateLevels levels;
    const Result<std::string> folder = destinationFolder({}, list_, 1, rule, levels, dates_);
    if (!folder) {
        return Result<RowPlace>::failure(folder.reason());
    }
    RowNaming naming(templates.folders, templates.names);
    // The source named must fit the date used. DateTaken has become ModificationDate above, so it
    // gives Modified, as does every rule but CreationDate.
    return naming.place({}, folder.value(), list_, 1, rule, levels, dates_, std::nullopt,
                        rule == SortRule::CreationDate ? DateSource::Created
                                                       : DateSource::Modified);
}

// Runs at the start and on every edit of either template. OK is enabled only while there is no
// refusal, so the dialog can't be accepted by that button with templates that templateRefusal
// turns down.
void TemplateDialog::follow() {
    const QString refused = templateRefusal(texts(), dates_);
    refusal_->setText(refused);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(refused.isEmpty());
    const ReadTemplates read = readTemplates(texts());
    // Only a template that can't be parsed clears the examples. One refused for its FAT characters
    // still parses, so its examples stay beside the refusal.
    if (!read.refused.isEmpty()) {
        folderExample_->clear();
        nameExample_->clear();
        return;
    }
    const QString todays = QStringLiteral("IMG_0001.JPG");
    const auto folderOf = [](const RowPlace& place) {
        return place.folder.empty() ? tr("(сама папка назначения)") : fromBytes(place.folder);
    };
    const auto nameOf = [](const RowPlace& place, const QString& own) {
        // An empty name in the place means that the file keeps its own.
        return place.name.empty() ? own : fromBytes(place.name);
    };
    QStringList folders;
    QStringList names;
    const Result<RowPlace> today = todaysExample(read, dates_);
    // A failure here needs no line of its own: templateRefusal makes the same trial, and its
    // reason is already in the refusal label.
    if (today) {
        folders << tr("Снимок сегодня, %1: %2").arg(todays, folderOf(today.value()));
        names << tr("Снимок сегодня: %1 → %2").arg(todays, nameOf(today.value(), todays));
    }
    if (const std::optional<Result<RowPlace>> listed = listedPlace(read)) {
        const QString own = lastName(list_.cell(ResultsList::Path, 1));
        if (*listed) {
            // Both values go into one arg() call, which fills the markers in a single pass: a file
            // called "50%2.jpg" would otherwise have its "%2" replaced by the folder.
            folders << tr("Первый файл списка, %1: %2").arg(own, folderOf(listed->value()));
            names << tr("Первый файл списка: %1 → %2").arg(own, nameOf(listed->value(), own));
        } else {
            // Told once, under the name template, while the folder example keeps today's line. It
            // doesn't disable OK: the refusal doesn't depend on the listed files.
            names << tr("Первый файл списка, %1: %2")
                         .arg(own, fromBytes(failureText(listed->reason())));
        }
    }
    folderExample_->setText(folders.join(QLatin1Char('\n')));
    nameExample_->setText(names.join(QLatin1Char('\n')));
}

} // namespace brelk
