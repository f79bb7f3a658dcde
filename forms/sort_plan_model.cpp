// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/sort_plan_model.h"

#include "text/failure_text.h"

namespace brelk {

// Presents a sort plan as a table, a row for each planned file: where it is, where it would go,
// what its date comes from and a remark. Texts are made from the plan whenever the view asks for
// them, and nothing is cached. data picks the field by column and leaves the wording to sourceText
// and note, while headerData titles the same columns.
SortPlanModel::SortPlanModel(const SortPlan& plan, QObject* parent)
    : QAbstractTableModel(parent), plan_(plan) {}

int SortPlanModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(plan_.rows.size());
}

int SortPlanModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant SortPlanModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    // The row is used unchecked, so the plan must keep at least the rows the view was told of.
    const PlannedRow& row = plan_.rows[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Source:
        return QString::fromUtf8(row.source);
    case Destination:
        // Failing and already sorted files show no destination; the other skipped ones still do.
        // Folder and name are joined as they stand, with no slash added.
        return row.step == PlannedStep::Fails || row.step == PlannedStep::SkipSorted
                   ? QString()
                   : QString::fromUtf8(row.folder + row.name);
    case DateFrom:
        return sourceText(row.dateSource);
    case Note:
        return note(row);
    default:
        return {};
    }
}

QString SortPlanModel::sourceText(DateSource source) {
    switch (source) {
    case DateSource::Exif:
        return tr("EXIF");
    case DateSource::Xmp:
        return tr("XMP");
    case DateSource::Video:
        return tr("видео");
    case DateSource::FileName:
        return tr("имя файла");
    case DateSource::Modified:
        return tr("дата изменения");
    case DateSource::Created:
        return tr("дата создания");
    case DateSource::None:
        break;
    }
    return {};
}

// Collects the remarks in a fixed order: the step, the companion, the name, the date. A plain
// transfer with nothing to remark gives an empty text.
QString SortPlanModel::note(const PlannedRow& row) const {
    QStringList notes;
    switch (row.step) {
    case PlannedStep::Transfer:
        break;
    case PlannedStep::SkipIdentical:
        notes << tr("Пропускается: такой же файл уже есть");
        break;
    case PlannedStep::Stays:
        notes << tr("Остаётся на месте");
        break;
    case PlannedStep::SkipClutter:
        notes << tr("Пропускается: служебный файл");
        break;
    case PlannedStep::SkipSorted:
        notes << tr("уже в архиве: %1").arg(QString::fromUtf8(row.twin));
        break;
    case PlannedStep::Fails:
        // A row that fails must carry its failure, which is dereferenced without a test.
        notes << QString::fromStdString(failureText(*row.failure));
        break;
    }
    if (!row.companionOf.empty()) {
        // Only the file name is shown: "a/b/IMG.JPG" gives "IMG.JPG". Without a slash rfind
        // returns npos, and adding 1 wraps to 0, so the whole text is kept.
        notes << tr("Спутник %1")
                     .arg(QString::fromStdString(
                         row.companionOf.substr(row.companionOf.rfind('/') + 1)));
    }
    if (row.nameLikeTaken) {
        notes << tr("Имя по снимку у спутника уже занято: дано своё свободное имя");
    }
    if (row.taken == TakenOutcome::None) {
        notes << tr("Дата съёмки не найдена: взята дата изменения");
    } else if (row.taken == TakenOutcome::Unreadable) {
        notes << tr("Дату съёмки не удалось прочитать: взята дата изменения");
    } else if (row.taken == TakenOutcome::FileName) {
        notes << tr("Дата съёмки взята из имени файла");
    }
    return notes.join(QStringLiteral("; "));
}

QVariant SortPlanModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    switch (section) {
    case Source:
        return tr("Файл");
    case Destination:
        return tr("Куда");
    case DateFrom:
        return tr("Дата из");
    case Note:
        return tr("Примечание");
    default:
        return {};
    }
}

} // namespace brelk
