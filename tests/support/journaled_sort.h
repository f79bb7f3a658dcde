// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sort recorded in a journal, and its undo, for the cases that take sorts back: a host that
// sorts by extension in one mode, an undo host that asks nothing, and the rows of files a case
// makes for itself, each holding its own name as its data.
#include "commands/sort_host.h"
#include "commands/undo_run.h"
#include "core/results_list.h"
#include "tests/support/files.h"

#include <functional>
#include <string>
#include <vector>

namespace brelk::testing {

// The modification time of the sorted files: a fixed one, far in the past.
inline constexpr std::time_t kSortedMtime = 1'100'000'000;

// A sort by extension, recorded in `journal` (none: not recorded).
class JournaledHost : public SortHost {
public:
    JournaledHost(SortJournal* journal, TransferMode mode) : journal_(journal), mode_(mode) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int row) override {
        if (atRow) {
            atRow(row);
        }
    }
    void showSource(const std::string&) override {}
    SortRule rule() const override { return SortRule::Extension; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return mode_; }
    bool skipIdentical() const override { return false; }
    TransferObserver* observer() override { return nullptr; }
    void reportFailure(const std::string& source, const Failure& failure) override {
        failures.push_back({source, failure});
    }
    SortJournal* journal() override { return journal_; }
    std::string choicesText() const override { return "by extension"; }

    std::vector<FailedFile> failures;
    std::function<void(int)> atRow; // called as each row begins

private:
    SortJournal* journal_;
    TransferMode mode_;
};

class QuietUndoHost : public UndoHost {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int done, int) override {
        if (atFile) {
            atFile(done);
        }
    }

    std::function<void(int)> atFile; // called before each file with the files done so far
};

inline std::string dataOf(const std::string& name) {
    return "data of " + name;
}

// Rows of the files `names` (paths below `from`, their folders made as needed), each written
// with dataOf(its name).
inline ResultsList rowsOf(const std::string& from, const std::vector<std::string>& names) {
    ResultsList list;
    list.setRowCount(static_cast<int>(names.size()) + 1);
    for (int row = 1; row <= static_cast<int>(names.size()); ++row) {
        const std::string& name = names[static_cast<std::size_t>(row - 1)];
        const std::string path = from + "/" + name;
        makeFolders(parentOf(path));
        writeFile(path, dataOf(name), kSortedMtime);
        list.setCell(ResultsList::Path, row, path);
        const std::string last = lastComponent(name);
        const std::size_t dot = last.rfind('.');
        list.setCell(ResultsList::Extension, row,
                     dot == std::string::npos ? "" : last.substr(dot + 1));
    }
    return list;
}

} // namespace brelk::testing
