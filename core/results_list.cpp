#include "core/results_list.h"

#include <functional>
#include <stdexcept>

namespace brelk {

namespace {

const std::string kEmpty;

std::uint64_t pathHash(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

} // namespace

const std::array<const char*, ResultsList::kColumns> ResultsList::kHeaderTexts = {
    "№", "Файл", "Создан", "Изменен", "Расш."};
const std::array<int, ResultsList::kColumns> ResultsList::kColumnWidths = {40, 405, 58, 58, 35};

ResultsList::ResultsList() {
    rows_.resize(2);
}

void ResultsList::reset() {
    for (int column = 0; column < kColumns; ++column) {
        setCell(column, 0, kHeaderTexts[static_cast<std::size_t>(column)]);
    }
}

void ResultsList::setRowCount(int count) {
    if (count < 1) {
        throw std::out_of_range("row count below one");
    }
    rowCount_ = count;
}

const std::string& ResultsList::cell(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0) {
        throw std::out_of_range("cell outside the list");
    }
    if (row >= static_cast<int>(rows_.size())) {
        return kEmpty;
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

ResultsList::Row& ResultsList::storedRow(int row) {
    if (row < 0) {
        throw std::out_of_range("negative row");
    }
    const auto index = static_cast<std::size_t>(row);
    if (index >= rows_.size()) {
        rows_.resize(index + 1);
    }
    return rows_[index];
}

void ResultsList::setCell(int column, int row, std::string text) {
    if (column < 0 || column >= kColumns) {
        throw std::out_of_range("column outside the list");
    }
    Row& stored = storedRow(row);
    if (column == Path && row > 0) {
        unindexPath(row);
        stored[Path] = std::move(text);
        indexPath(row);
        return;
    }
    stored[static_cast<std::size_t>(column)] = std::move(text);
}

void ResultsList::emptyRow(int row) {
    if (row >= static_cast<int>(rows_.size())) {
        return; // never written, already empty
    }
    for (int column = 0; column < kColumns; ++column) {
        setCell(column, row, std::string());
    }
}

bool ResultsList::containsPath(std::string_view path, int firstRow, int lastRow) const {
    const auto [begin, end] = pathIndex_.equal_range(pathHash(path));
    for (auto it = begin; it != end; ++it) {
        const auto row = static_cast<int>(it->second);
        if (row >= firstRow && row <= lastRow && rows_[it->second][Path] == path) {
            return true;
        }
    }
    return false;
}

void ResultsList::unindexPath(int row) {
    const std::string& old = rows_[static_cast<std::size_t>(row)][Path];
    if (old.empty()) {
        return;
    }
    auto [begin, end] = pathIndex_.equal_range(pathHash(old));
    for (auto it = begin; it != end; ++it) {
        if (it->second == static_cast<std::uint32_t>(row)) {
            pathIndex_.erase(it);
            return;
        }
    }
}

void ResultsList::indexPath(int row) {
    const std::string& path = rows_[static_cast<std::size_t>(row)][Path];
    if (!path.empty()) {
        pathIndex_.emplace(pathHash(path), static_cast<std::uint32_t>(row));
    }
}

} // namespace brelk
