// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

// The table of found files: five text columns, row 0 the header. Cell texts live independently
// of rowCount(): lowering it hides rows, raising it shows them again with the texts they kept,
// and any row can be read or written whether shown or not.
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

    const std::string& cell(int column, int row) const;
    void setCell(int column, int row, std::string text);
    void emptyRow(int row);

    // Whether any row in [firstRow, lastRow] holds exactly this path: the duplicate test of an
    // appending search, answered through an index instead of a pass over the rows. The index is
    // built on the first question, not while rows are written.
    bool containsPath(std::string_view path, int firstRow, int lastRow) const;

    // Rows that have storage (written at least once, shown or not).
    int storedRows() const { return static_cast<int>(rows_.size()); }

private:
    using Row = std::array<std::string, kColumns>;

    // One entry of the path index: a row holding a non-empty path, and that path's hash.
    // Row 0 (the header) is never indexed, so row 0 marks a free slot.
    struct IndexSlot {
        std::uint32_t hash = 0;
        std::uint32_t row = 0;
    };

    Row& storedRow(int row);
    void unindexPath(int row);
    void indexPath(int row) const;
    void catchUpIndex() const;
    void growIndex() const;

    // A deque, not a vector: a search that has listed 2^16 rows must not stop to move them all
    // into a buffer twice the size (tens of milliseconds with the window unserviced).
    std::deque<Row> rows_;
    int rowCount_ = 2;
    // The rows below indexedRows_ with a path, in an open-addressing table (linear probing,
    // a power-of-two size, at most three quarters full); rows from indexedRows_ on join at the
    // next question.
    mutable std::vector<IndexSlot> pathIndex_;
    mutable std::size_t indexedPaths_ = 0;
    mutable std::size_t indexedRows_ = 1;
};

} // namespace brelk
