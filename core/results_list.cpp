// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/results_list.h"

#include "core/ui_text.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace brelk {

namespace {

const std::string kEmpty;

// The low 32 bits of the library's string hash: the index compares paths on a match anyway.
std::uint32_t pathHash(std::string_view path) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(path));
}

} // namespace

const std::array<const char*, ResultsList::kColumns> ResultsList::kHeaderTexts = {
    BRELK_TR_NOOP("brelk::ResultsList", "№"), BRELK_TR_NOOP("brelk::ResultsList", "Файл"),
    BRELK_TR_NOOP("brelk::ResultsList", "Создан"), BRELK_TR_NOOP("brelk::ResultsList", "Изменен"),
    BRELK_TR_NOOP("brelk::ResultsList", "Расш.")};
const std::array<int, ResultsList::kColumns> ResultsList::kColumnWidths = {40, 405, 58, 58, 35};

ResultsList::ResultsList() {
    rows_.resize(2);
}

void ResultsList::reset() {
    pathIndex_ = {};
    indexedPaths_ = 0;
    indexedRows_ = 1;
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
    if (column == Path && row > 0 && static_cast<std::size_t>(row) < indexedRows_) {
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
    catchUpIndex();
    if (pathIndex_.empty()) {
        return false;
    }
    const std::uint32_t hash = pathHash(path);
    const std::size_t mask = pathIndex_.size() - 1;
    for (std::size_t i = hash & mask; pathIndex_[i].row != 0; i = (i + 1) & mask) {
        const IndexSlot slot = pathIndex_[i];
        const auto row = static_cast<int>(slot.row);
        if (slot.hash == hash && row >= firstRow && row <= lastRow &&
            rows_[slot.row][Path] == path) {
            return true;
        }
    }
    return false;
}

void ResultsList::unindexPath(int row) {
    const std::string& old = rows_[static_cast<std::size_t>(row)][Path];
    if (old.empty() || pathIndex_.empty()) {
        return;
    }
    const std::size_t mask = pathIndex_.size() - 1;
    std::size_t hole = pathHash(old) & mask;
    while (pathIndex_[hole].row != static_cast<std::uint32_t>(row)) {
        if (pathIndex_[hole].row == 0) {
            return; // not indexed
        }
        hole = (hole + 1) & mask;
    }
    // Backward-shift deletion: later entries of the same probe run move into the hole, so
    // that no search stops early at it.
    for (std::size_t next = (hole + 1) & mask; pathIndex_[next].row != 0;
         next = (next + 1) & mask) {
        const std::size_t home = pathIndex_[next].hash & mask;
        // The entry may move unless its home lies cyclically in (hole, next].
        const bool staysPut =
            hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!staysPut) {
            pathIndex_[hole] = pathIndex_[next];
            hole = next;
        }
    }
    pathIndex_[hole] = IndexSlot{};
    --indexedPaths_;
}

void ResultsList::catchUpIndex() const {
    for (; indexedRows_ < rows_.size(); ++indexedRows_) {
        indexPath(static_cast<int>(indexedRows_));
    }
}

void ResultsList::indexPath(int row) const {
    const std::string& path = rows_[static_cast<std::size_t>(row)][Path];
    if (path.empty()) {
        return;
    }
    if ((indexedPaths_ + 1) * 4 > pathIndex_.size() * 3) {
        growIndex();
    }
    const std::uint32_t hash = pathHash(path);
    const std::size_t mask = pathIndex_.size() - 1;
    std::size_t i = hash & mask;
    while (pathIndex_[i].row != 0) {
        i = (i + 1) & mask;
    }
    pathIndex_[i] = IndexSlot{hash, static_cast<std::uint32_t>(row)};
    ++indexedPaths_;
}

void ResultsList::growIndex() const {
    // Sized for every stored row at once when the index is first built.
    std::size_t size = 16;
    while (size * 3 < std::max(indexedPaths_ + 1, rows_.size()) * 4) {
        size *= 2;
    }
    if (size <= pathIndex_.size()) {
        size = pathIndex_.size() * 2;
    }
    std::vector<IndexSlot> old(size);
    old.swap(pathIndex_);
    const std::size_t mask = size - 1;
    for (const IndexSlot slot : old) {
        if (slot.row != 0) {
            std::size_t i = slot.hash & mask;
            while (pathIndex_[i].row != 0) {
                i = (i + 1) & mask;
            }
            pathIndex_[i] = slot;
        }
    }
}

} // namespace brelk
