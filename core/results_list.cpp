// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/results_list.h"

#include "core/ui_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace brelk {

namespace {

// Keeps the found files in compact rows and makes cell texts from them on demand. Each cell is in
// one of three states, told by two bit masks of its row: a typed value (held), a written text in
// edits_ (edited), or empty. Path bytes lie in shared append-only blocks, which are freed or
// repacked as rows are overwritten. A hash index over the paths is built at the first
// containsPath(); from then on setFound() and setCell() must take a row out of it before its path
// changes and put it back afterwards.
const std::string kEmpty;

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// Five columns give the bits 0 to 4 set, 31.
constexpr std::uint8_t kAllColumns = (1U << ResultsList::kColumns) - 1;

constexpr std::uint8_t bitOf(int column) {
    return static_cast<std::uint8_t>(1U << column);
}

// Unique because a column is below kColumns: row 2, column 3 gives 2 * 5 + 3 = 13, and row 3
// starts at 15.
std::uint64_t editKey(int column, int row) {
    return static_cast<std::uint64_t>(row) * ResultsList::kColumns +
           static_cast<std::uint64_t>(column);
}

// The low 32 bits of the library's string hash: the index compares paths on a match anyway.
std::uint32_t pathHash(std::string_view path) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(path));
}

void checkColumn(int column) {
    if (column < 0 || column >= ResultsList::kColumns) {
        throw std::out_of_range("column outside the list");
    }
}

} // namespace

// A kept time wins; the text is parsed only where there is none.
std::optional<CivilDate> dateOf(const ListedDate& listed, const DateSettings& dates) {
    if (listed.time) {
        return listed.time->date();
    }
    return parseDate(listed.text, dates);
}

const std::array<const char*, ResultsList::kColumns> ResultsList::kHeaderTexts = {
    BRELK_TR_NOOP("brelk::ResultsList", "№"), BRELK_TR_NOOP("brelk::ResultsList", "Файл"),
    BRELK_TR_NOOP("brelk::ResultsList", "Создан"), BRELK_TR_NOOP("brelk::ResultsList", "Изменен"),
    BRELK_TR_NOOP("brelk::ResultsList", "Расш.")};
const std::array<int, ResultsList::kColumns> ResultsList::kColumnWidths = {40, 405, 58, 58, 35};

ResultsList::ResultsList() {
    // The header and one empty row, to match the initial rowCount_.
    rows_.resize(2);
}

void ResultsList::reset() {
    pathIndex_ = {};
    indexedPaths_ = 0;
    // With this back at 1 every row counts as not yet indexed, so writes skip the index until the
    // next containsPath() walks the rows again.
    indexedRows_ = 1;
    for (int column = 0; column < kColumns; ++column) {
        setCell(column, 0, kHeaderTexts[static_cast<std::size_t>(column)]);
    }
}

// The header has to stay, hence the minimum of one. Only the shown count changes; no row is
// created or dropped here.
void ResultsList::setRowCount(int count) {
    if (count < 1) {
        throw std::out_of_range("row count below one");
    }
    rowCount_ = count;
}

void ResultsList::setDateSettings(const DateSettings& dates) {
    dates_ = dates;
}

const ResultsList::Row* ResultsList::findRow(int row) const {
    if (row < 0) {
        throw std::out_of_range("negative row");
    }
    // A null result means a row past the storage, which the readers turn into an empty answer.
    return row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

ResultsList::Row& ResultsList::storedRow(int row) {
    if (row < 0) {
        throw std::out_of_range("negative row");
    }
    const auto index = static_cast<std::size_t>(row);
    if (index >= rows_.size()) {
        // Growing a deque at its end leaves references to the rows already there valid. The rows
        // skipped on the way are stored too, as empty ones.
        rows_.resize(index + 1);
    }
    return rows_[index];
}

// The view points into a block, so it holds only until the row's path is replaced or the paths are
// repacked.
std::string_view ResultsList::pathOf(const Row& row) const {
    if ((row.held & bitOf(Path)) == 0) {
        return {};
    }
    return {blocks_[row.block].bytes.get() + row.offset, row.pathSize};
}

const std::string& ResultsList::editOf(int column, int row) const {
    const auto found = edits_.find(editKey(column, row));
    return found == edits_.end() ? kEmpty : found->second;
}

std::string_view ResultsList::path(int row) const {
    const Row* stored = findRow(row);
    return stored == nullptr ? std::string_view{} : pathOf(*stored);
}

std::string_view ResultsList::extension(int row) const {
    const Row* stored = findRow(row);
    if (stored == nullptr) {
        return {};
    }
    // A written extension comes before the path's suffix, since the path may have changed after it
    // was set apart.
    if ((stored->edited & bitOf(Extension)) != 0) {
        return editOf(Extension, row);
    }
    if ((stored->held & bitOf(Extension)) == 0) {
        return {};
    }
    const std::string_view whole = pathOf(*stored);
    // For a path of 9 bytes and an extensionSize of 3 the view starts at byte 6. It shares the
    // path's bytes and their lifetime.
    return whole.substr(whole.size() - stored->extensionSize);
}

ListedDate ResultsList::date(Column column, int row) const {
    if (column != Created && column != Modified) {
        throw std::out_of_range("no date column");
    }
    const Row* stored = findRow(row);
    if (stored == nullptr) {
        return {};
    }
    if ((stored->held & bitOf(column)) != 0) {
        return {LocalTime{column == Created ? stored->created : stored->modified}, {}};
    }
    // editOf() returns a reference, to a map entry or to kEmpty, so the view made here doesn't
    // dangle on return; it lasts until that cell is written again.
    return {std::nullopt, (stored->edited & bitOf(column)) != 0
                              ? std::string_view(editOf(column, row))
                              : std::string_view{}};
}

std::string ResultsList::FileDateText(std::int64_t seconds) const {
    return formatDate(LocalTime{seconds}.date(), dates_);
}

std::string ResultsList::cell(int column, int row) const {
    checkColumn(column);
    const Row* stored = findRow(row);
    if (stored == nullptr) {
        return {};
    }
    if ((stored->edited & bitOf(column)) != 0) {
        return editOf(column, row);
    }
    if ((stored->held & bitOf(column)) == 0) {
        return {};
    }
    switch (column) {
    case Number:
        return std::to_string(row);
    case Path:
        return std::string(pathOf(*stored));
    case Created:
        return FileDateText(stored->created);
    case Modified:
        return FileDateText(stored->modified);
    default:
        return std::string(extension(row));
    }
}

// Clearing the held bit while setting the edited one keeps the two exclusive, which lets readers
// test them in turn.
void ResultsList::setEdit(Row& stored, int column, int row, std::string_view text) {
    stored.held = static_cast<std::uint8_t>(stored.held & ~bitOf(column));
    stored.edited = static_cast<std::uint8_t>(stored.edited | bitOf(column));
    edits_[editKey(column, row)] = std::string(text);
}

// The bit is tested first, so a cell without a written text costs no map look-up.
void ResultsList::dropEdit(Row& stored, int column, int row) {
    if ((stored.edited & bitOf(column)) != 0) {
        edits_.erase(editKey(column, row));
        stored.edited = static_cast<std::uint8_t>(stored.edited & ~bitOf(column));
    }
}

// Only the byte counts are settled here; the caller clears the row's Path bit or gives it a new
// place.
void ResultsList::releasePath(const Row& stored) {
    Block& block = blocks_[stored.block];
    block.live -= stored.pathSize;
    livePathBytes_ -= stored.pathSize;
    // The last block stays even when nothing in it is live, as storePath() still appends to it. A
    // freed block leaves an empty entry behind, because rows refer to blocks by their position.
    if (block.live == 0 && stored.block + 1 != blocks_.size()) {
        pathBytes_ -= block.capacity;
        block = Block{};
    }
}

void ResultsList::storePath(Row& stored, std::string_view path) {
    if ((stored.held & bitOf(Path)) != 0) {
        releasePath(stored);
        stored.held = static_cast<std::uint8_t>(stored.held & ~bitOf(Path));
    }
    // An empty path takes no bytes: the cleared Path bit is what says the row has none.
    if (path.empty()) {
        return;
    }
    if (path.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("path too long for the list");
    }
    // A path is never split, so one that doesn't fit leaves the tail of the last block unused and
    // opens a new one.
    if (blocks_.empty() || path.size() > blocks_.back().capacity - blocks_.back().used) {
        Block fresh;
        fresh.capacity = std::max(kBlockSize, path.size());
        fresh.bytes = std::make_unique<char[]>(fresh.capacity);
        pathBytes_ += fresh.capacity;
        blocks_.push_back(std::move(fresh));
    }
    Block& block = blocks_.back();
    std::memcpy(block.bytes.get() + block.used, path.data(), path.size());
    stored.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    stored.offset = static_cast<std::uint32_t>(block.used);
    stored.pathSize = static_cast<std::uint32_t>(path.size());
    stored.held = static_cast<std::uint8_t>(stored.held | bitOf(Path));
    block.used += path.size();
    block.live += path.size();
    livePathBytes_ += path.size();
    // Repacks once more than four blocks' worth is kept and over half of it is dead: 5 MiB with 2
    // MiB live has 3 MiB dead, so it is due.
    if (pathBytes_ > 4 * kBlockSize && pathBytes_ - livePathBytes_ > livePathBytes_) {
        compactPaths();
    }
}

void ResultsList::compactPaths() {
    std::vector<Block> old;
    // The old blocks must outlive the loop, since each path is copied out of them.
    old.swap(blocks_);
    pathBytes_ = 0;
    livePathBytes_ = 0;
    for (Row& row : rows_) {
        if ((row.held & bitOf(Path)) == 0) {
            continue;
        }
        const std::string_view path(old[row.block].bytes.get() + row.offset, row.pathSize);
        // Cleared before storePath(), which would otherwise release the row's old place against
        // the new blocks and spoil their counts.
        row.held = static_cast<std::uint8_t>(row.held & ~bitOf(Path));
        storePath(row, path);
    }
}

void ResultsList::setFound(int row, std::string_view path, std::size_t extensionSize,
                           LocalTime created, LocalTime modified) {
    // Checked before storedRow(), so a refused call adds no row. The second limit is what the
    // 16-bit field can hold.
    if (extensionSize > path.size() || extensionSize > std::numeric_limits<std::uint16_t>::max()) {
        throw std::out_of_range("extension longer than its path");
    }
    Row& stored = storedRow(row);
    // Rows not yet reached by the index need no care here: catchUpIndex() takes them with whatever
    // path they have by then.
    const bool indexed = row > 0 && static_cast<std::size_t>(row) < indexedRows_;
    if (indexed) {
        // Has to come before storePath(), because the slot is looked up by the hash of the old
        // path.
        unindexPath(row);
    }
    // Stops as soon as no edit is left, so a row without written texts doesn't enter the loop.
    for (int column = 0; stored.edited != 0 && column < kColumns; ++column) {
        dropEdit(stored, column, row);
    }
    storePath(stored, path);
    stored.extensionSize = static_cast<std::uint16_t>(extensionSize);
    stored.created = created.seconds;
    stored.modified = modified.seconds;
    stored.held =
        path.empty() ? static_cast<std::uint8_t>(kAllColumns & ~bitOf(Path)) : kAllColumns;
    if (indexed) {
        indexPath(row);
    }
}

void ResultsList::setCell(int column, int row, std::string_view text) {
    checkColumn(column);
    Row& stored = storedRow(row);
    // The old text goes first; an empty new text then leaves the cell with neither bit set.
    dropEdit(stored, column, row);
    switch (column) {
    case Path: {
        // The extension the path gave keeps its text.
        if ((stored.held & bitOf(Extension)) != 0) {
            // A copy, as extension() may return a view into the path that storePath() is about to
            // replace.
            const std::string ext(extension(row));
            stored.held = static_cast<std::uint8_t>(stored.held & ~bitOf(Extension));
            if (!ext.empty()) {
                setEdit(stored, Extension, row, ext);
            }
        }
        const bool indexed = row > 0 && static_cast<std::size_t>(row) < indexedRows_;
        if (indexed) {
            unindexPath(row);
        }
        storePath(stored, text);
        if (indexed) {
            indexPath(row);
        }
        return;
    }
    case Number:
        // A row's own number needs just its bit: "7" in row 7 is held, while "07" there is kept as
        // a text.
        if (text == std::to_string(row)) {
            stored.held = static_cast<std::uint8_t>(stored.held | bitOf(Number));
            return;
        }
        break;
    default:
        break;
    }
    stored.held = static_cast<std::uint8_t>(stored.held & ~bitOf(column));
    if (!text.empty()) {
        setEdit(stored, column, row, text);
    }
}

void ResultsList::emptyRow(int row) {
    if (row >= static_cast<int>(rows_.size())) {
        return; // never written, already empty
    }
    // The column order matters: emptying Path turns the extension into a written text, which the
    // later Extension step removes.
    for (int column = 0; column < kColumns; ++column) {
        setCell(column, row, {});
    }
}

bool ResultsList::containsPath(std::string_view path, int firstRow, int lastRow) const {
    catchUpIndex();
    if (pathIndex_.empty()) {
        return false;
    }
    const std::uint32_t hash = pathHash(path);
    const std::size_t mask = pathIndex_.size() - 1;
    // Equal paths in several rows have a slot each, so a match outside the row range doesn't end
    // the search; a free slot does. With 16 slots the probe goes from 15 on to 0.
    for (std::size_t i = hash & mask; pathIndex_[i].row != 0; i = (i + 1) & mask) {
        const IndexSlot slot = pathIndex_[i];
        const auto row = static_cast<int>(slot.row);
        if (slot.hash == hash && row >= firstRow && row <= lastRow &&
            pathOf(rows_[slot.row]) == path) {
            return true;
        }
    }
    return false;
}

void ResultsList::unindexPath(int row) {
    const std::string_view old = pathOf(rows_[static_cast<std::size_t>(row)]);
    if (old.empty() || pathIndex_.empty()) {
        return;
    }
    const std::size_t mask = pathIndex_.size() - 1;
    std::size_t hole = pathHash(old) & mask;
    // Compares rows, not paths, so that another row with the same path keeps its slot.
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
    // Rows without a path are passed over for good here; setCell() or setFound() index them when
    // they get one.
    for (; indexedRows_ < rows_.size(); ++indexedRows_) {
        indexPath(static_cast<int>(indexedRows_));
    }
}

void ResultsList::indexPath(int row) const {
    const std::string_view path = pathOf(rows_[static_cast<std::size_t>(row)]);
    if (path.empty()) {
        return;
    }
    // Checked before the mask is taken, since an empty table has none. Of 16 slots 12 may fill;
    // the 13th path grows the table, so a probe always meets a free slot.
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
    // For 1000 rows 1024 slots are too few (3072 < 4000), so the size becomes 2048.
    while (size * 3 < std::max(indexedPaths_ + 1, rows_.size()) * 4) {
        size *= 2;
    }
    if (size <= pathIndex_.size()) {
        size = pathIndex_.size() * 2;
    }
    std::vector<IndexSlot> old(size);
    old.swap(pathIndex_);
    const std::size_t mask = size - 1;
    // The stored hashes are enough to place the entries anew; no path is read.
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
