// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/local_time.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brelk {

// A date cell as a reader takes it: the time the search found, or, where none is kept, the
// cell's text (written into it, or empty), which the reader turns into a date by its own
// settings as it would any date text.
struct ListedDate {
    std::optional<LocalTime> time;
    std::string_view text; // when there is no time
};

// The date `listed` holds, read by `dates`; none for a text that is no date.
std::optional<CivilDate> dateOf(const ListedDate& listed, const DateSettings& dates);

// The list of found files, row 0 the header. A row the search fills holds typed values: the
// path's bytes, the creation and modification times as the search's stat gave them, the
// extension (a suffix of the path); the cells' texts are made from them on demand, the dates
// by the date settings the search wrote with. A text written into a cell that no value holds
// is kept as written. Stored rows live independently of rowCount(): lowering it hides rows,
// raising it shows them again with what they kept, and any row can be read or written whether
// shown or not.
class ResultsList {
public:
    static constexpr int kColumns = 5;
    enum Column { Number = 0, Path = 1, Created = 2, Modified = 3, Extension = 4 };

    // As written; shown translated under kHeaderContext.
    static const std::array<const char*, kColumns> kHeaderTexts;
    static constexpr const char* kHeaderContext = "brelk::ResultsList";
    static const std::array<int, kColumns> kColumnWidths; // in pixels, after every reset

    ResultsList();

    // Writes the header texts (the widths are the view's to apply). The path index is dropped
    // too: a fresh search then writes its rows without maintaining it.
    void reset();

    int rowCount() const { return rowCount_; }
    void setRowCount(int count);

    // One found file, written whole into row `row` (its number is the row's): the extension is
    // the path's last `extensionSize` bytes.
    void setFound(int row, std::string_view path, std::size_t extensionSize, LocalTime created,
                  LocalTime modified);
    // The settings the dates' texts are written by (the search's).
    void setDateSettings(const DateSettings& dates);

    // Typed reads; a row never written reads as empty.
    std::string_view path(int row) const;
    std::string_view extension(int row) const;
    ListedDate date(Column column, int row) const; // Created or Modified

    // The cells as texts, the grid's view of the rows.
    std::string cell(int column, int row) const;
    void setCell(int column, int row, std::string_view text);
    void emptyRow(int row);

    // Whether any row in [firstRow, lastRow] holds exactly this path: the duplicate test of an
    // appending search, answered through an index instead of a pass over the rows. The index is
    // built on the first question, not while rows are written.
    bool containsPath(std::string_view path, int firstRow, int lastRow) const;

    // Rows that have storage (written at least once, shown or not).
    int storedRows() const { return static_cast<int>(rows_.size()); }
    // Bytes of the blocks that hold paths, those of paths since overwritten included.
    std::size_t pathBytes() const { return pathBytes_; }

private:
    // 32 bytes a row; the path's bytes lie in a block of blocks_.
    struct Row {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t pathSize = 0;
        std::uint16_t extensionSize = 0;
        std::uint8_t held = 0;   // a bit per column: the cell holds a value
        std::uint8_t edited = 0; // a bit per column: the cell holds a text of edits_
        std::int64_t created = 0;
        std::int64_t modified = 0;
    };

    // One entry of the path index: a row holding a non-empty path, and that path's hash.
    // Row 0 (the header) is never indexed, so row 0 marks a free slot.
    struct IndexSlot {
        std::uint32_t hash = 0;
        std::uint32_t row = 0;
    };

    const Row* findRow(int row) const;
    Row& storedRow(int row);
    std::string_view pathOf(const Row& row) const;
    const std::string& editOf(int column, int row) const;
    void setEdit(Row& stored, int column, int row, std::string_view text);
    void dropEdit(Row& stored, int column, int row);
    void storePath(Row& stored, std::string_view path);
    void releasePath(const Row& stored);
    void compactPaths();
    // The date text of a file time, as the search writes it.
    std::string FileDateText(std::int64_t seconds) const;

    void unindexPath(int row);
    void indexPath(int row) const;
    void catchUpIndex() const;
    void growIndex() const;

    // A deque, not a vector: a search that has listed 2^16 rows must not stop to move them all
    // into a buffer twice the size (tens of milliseconds with the window unserviced).
    std::deque<Row> rows_;
    int rowCount_ = 2;
    // Paths packed into blocks of kBlockSize bytes (a longer one has a block of its own). A
    // block whose paths were all overwritten is given back, as a search writing its rows over
    // an earlier one's does in order; should overwritten bytes still outweigh the live ones,
    // the paths are packed anew.
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t live = 0; // of paths rows hold
    };
    std::vector<Block> blocks_;
    std::size_t pathBytes_ = 0; // of the blocks kept
    std::size_t livePathBytes_ = 0;
    // Texts written into cells no value holds, by row and column.
    std::unordered_map<std::uint64_t, std::string> edits_;
    DateSettings dates_;
    // The rows below indexedRows_ with a path, in an open-addressing table (linear probing,
    // a power-of-two size, at most three quarters full); rows from indexedRows_ on join at the
    // next question.
    mutable std::vector<IndexSlot> pathIndex_;
    mutable std::size_t indexedPaths_ = 0;
    mutable std::size_t indexedRows_ = 1;
};

} // namespace brelk
