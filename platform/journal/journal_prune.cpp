// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's retention rule, and the prune that applies it.
#include "platform/journal/journal_statement.h"
#include "platform/journal/sort_journal.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace brelk {

// Works on the list alone, with no database access: picks the sorts to keep first, then lets each
// undo follow the sort it undoes. Returns the ids to remove.
std::set<std::int64_t> prunedEntries(const std::vector<JournalEntry>& entries,
                                     const JournalRetention& rule, std::int64_t now) {
    std::vector<const JournalEntry*> sorts;
    std::set<std::int64_t> runningUndone; // sorts with an undo still running
    for (const JournalEntry& entry : entries) {
        if (entry.kind == JournalKind::Sort) {
            sorts.push_back(&entry);
        } else if (entry.running) {
            runningUndone.insert(entry.undoes);
        }
    }
    // Newest first, those not undone before those undone: the first `rule.sorts` stay.
    std::sort(sorts.begin(), sorts.end(), [](const JournalEntry* a, const JournalEntry* b) {
        return a->undone != b->undone ? !a->undone : a->id > b->id;
    });
    // Found separately from the order above, because the newest sort may be undone and then stands
    // behind the older ones.
    std::int64_t newest = 0;
    for (const JournalEntry* sort : sorts) {
        newest = std::max(newest, sort->id);
    }
    // `now` and `started` are in seconds: 30 days reach back 2,592,000. Negative days count as 0,
    // and the cast comes before the multiplication so that it is done in 64 bits.
    const std::int64_t since = now - static_cast<std::int64_t>(std::max(rule.days, 0)) * 86400;
    std::set<std::int64_t> kept;
    int counted = 0;
    for (const JournalEntry* sort : sorts) {
        // Any one reason is enough to keep a sort. Those kept for another reason still use up a
        // place in the count: with rule.sorts = 2 and the order 5, 4, 3, 6 (6 undone), 5 and 4
        // stay by count, 6 as the newest, and 3 goes unless it is recent or running.
        const bool keep = sort->id == newest || sort->running || runningUndone.count(sort->id) ||
                          sort->started >= since || counted < rule.sorts;
        ++counted;
        if (keep) {
            kept.insert(sort->id);
        }
    }
    std::set<std::int64_t> pruned;
    for (const JournalEntry& entry : entries) {
        // An undo has no age or count of its own: it stays while it runs or while its sort is
        // kept, so a finished one whose sort is not in the list goes too.
        const bool keep = entry.kind == JournalKind::Sort
                              ? kept.count(entry.id) > 0
                              : entry.running || kept.count(entry.undoes) > 0;
        if (!keep) {
            pruned.insert(entry.id);
        }
    }
    return pruned;
}

std::int64_t SortJournal::sizeOnDisk() const {
    std::int64_t bytes = 0;
    // A part that can't be looked up, such as a log that does not exist, adds nothing.
    for (const char* part : {"", "-wal"}) {
        struct stat info {};
        if (::stat((path_ + part).c_str(), &info) == 0) {
            bytes += info.st_size;
        }
    }
    return bytes;
}

Result<JournalPruned> SortJournal::prune(const JournalRetention& rule) {
    using R = Result<JournalPruned>;
    JournalPruned done;
    done.bytesBefore = sizeOnDisk();
    std::set<std::int64_t> pruned;
    const Status removed = inTransaction([&] {
        // Read inside the write lock: no sort can begin or end between the choice and the
        // removal.
        Statement select(db_, "SELECT id, kind, undoes, started, state, owner FROM sorts");
        if (!select.valid()) {
            return fails();
        }
        std::vector<JournalEntry> entries;
        Statement::Step step;
        while ((step = select.next()) == Statement::Step::Row) {
            JournalEntry entry;
            entry.id = select.integer(0);
            entry.kind = select.integer(1) == 1 ? JournalKind::Undo : JournalKind::Sort;
            entry.undoes = select.integer(2);
            entry.started = select.integer(3);
            const std::int64_t state = select.integer(4);
            entry.undone = state == static_cast<std::int64_t>(SortState::Undone);
            // The Running state alone is not enough, since a program that died leaves it behind.
            // The sort must be one this object runs, or have an owner that is not known to be
            // gone.
            entry.running = state == static_cast<std::int64_t>(SortState::Running) &&
                            (running_.count(entry.id) > 0 || !journalOwnerGone(select.bytes(5)));
            entries.push_back(entry);
        }
        // A list cut short must not be used: a running undo missing from it would no longer
        // protect its sort.
        if (step == Statement::Step::Failed) {
            return fails();
        }
        pruned = prunedEntries(entries, rule, static_cast<std::int64_t>(std::time(nullptr)));
        // The rows that refer to a sort go before its own row, for all pruned ids table by table.
        for (const char* sql :
             {"DELETE FROM files WHERE sort = ?", "DELETE FROM file_folders WHERE sort = ?",
              "DELETE FROM folders WHERE sort = ?", "DELETE FROM levels WHERE sort = ?",
              "DELETE FROM sorts WHERE id = ?"}) {
            Statement remove(db_, sql);
            if (!remove.valid()) {
                return fails();
            }
            for (const std::int64_t id : pruned) {
                remove.bind(1, id);
                if (!remove.run()) {
                    return fails();
                }
            }
        }
        return true;
    });
    if (!removed) {
        return R::failure(removed.reason());
    }
    // The `folders` rows of pruned sorts are gone, so ids remembered from before must not be used
    // again.
    folderIds_.clear();
    done.sorts = static_cast<int>(pruned.size());
    if (done.sorts > 0) {
        // The freed pages go back to the disk, and the log is emptied into the journal.
        for (const char* sql : {"PRAGMA incremental_vacuum", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
            Statement pragma(db_, sql);
            Statement::Step step = pragma.valid() ? pragma.next() : Statement::Step::Failed;
            while (step == Statement::Step::Row) {
                step = pragma.next();
            }
            if (step == Statement::Step::Failed) {
                return R::failure(failure());
            }
        }
    }
    done.bytesAfter = sizeOnDisk();
    return R::success(done);
}

} // namespace brelk
