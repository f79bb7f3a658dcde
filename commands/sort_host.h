// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_summary.h"
#include "core/clock_shift.h"
#include "core/destination_rules.h"
#include "core/failure.h"
#include "core/path_template.h"
#include "core/sort_pace.h"
#include "platform/journal/content_index.h"
#include "platform/journal/sort_journal.h"
#include "platform/transfer/transfer_observer.h"

#include <optional>
#include <string>

namespace brelk {

// What a sort asks of the window that runs it. The choices are read for every row, so that a
// rule changed during a sort applies to the rows still to come.
class SortHost {
public:
    virtual ~SortHost() = default;
    // Services the window's pending events; a nested handler may set the stop flag.
    virtual void serviceEvents() = 0;
    virtual bool stopRequested() const = 0;
    virtual void showProgress(int row) = 0;
    virtual void showSource(const std::string& source) = 0;
    // How far the sort has come, after each row: rows done, data written, time taken.
    virtual void showPace(const SortPace&) {}
    virtual SortRule rule() const = 0;
    virtual bool monthLevel() const = 0;
    virtual bool dayLevel() const = 0;
    // How the date levels are named and nested ("Вид папок").
    virtual FolderLayout layout() const { return FolderLayout::MonthName; }
    virtual TransferMode mode() const = 0;
    // Skip a file whose identical twin already stands in the destination: anywhere below it
    // (the content index), or sorted earlier in the run.
    virtual bool skipIdentical() const = 0;
    // Skip a file whose content was sorted into this destination before, wherever it is now
    // (the content index's rows written by sorts).
    virtual bool skipSorted() const { return false; }
    // The content index of destinations, used when a file is skipped for its content
    // (skipSorted(), skipIdentical()), and the digest it takes: empty, XXH3 (a test's own
    // makes collisions).
    virtual std::string contentIndexPath() const { return ContentIndex::defaultPath(); }
    virtual ContentIndex::Digester contentDigester() const { return {}; }
    // How far the index of a destination not indexed before has come, before the first file.
    virtual void showIndexing(const IndexWalk& /*walk*/) {}
    // A file left where it is: its content is in the destination already, at `twin`.
    virtual void reportSkipped(const SkippedFile& /*skipped*/) {}
    // Skip what cameras and desktops leave on a card beside the photos (isCardClutter()).
    virtual bool skipClutter() const { return false; }
    // Let sidecars and pairs go with their photo (findCompanions()); read once, at the start.
    virtual bool companions() const { return false; }
    // Under the date-taken rule, the folder files without a date taken go to (checked by
    // checkUndatedFolder()); empty: by their modification date, as described.
    virtual std::string undatedFolder() const { return {}; }
    // Under the date-taken rule, the camera clock's shift and the hour the day begins
    // (filingDate()); the defaults file by the date taken as read.
    virtual ClockRules clockRules() const { return {}; }
    // The folder template below the destination, in place of the date levels of the date rules
    // (not for the undated folder); and the name template (the extension follows unless it has
    // {ext}). Read once, at the sort's start, so that {seq} counts the whole run. None: the
    // rule's folders and the sources' names.
    virtual std::optional<PathTemplate> folderTemplate() const { return std::nullopt; }
    virtual std::optional<PathTemplate> nameTemplate() const { return std::nullopt; }
    // Shows the progress of a long file; may be null.
    virtual TransferObserver* observer() = 0;
    virtual void reportFailure(const std::string& source, const Failure& failure) = 0;
    // A file sorted all the same, with something to know of it (no date taken, metadata not
    // kept): it is in the summary's notes and its report too.
    virtual void reportNote(const FileNote& /*note*/) {}
    // The sort has ended, by any way out (an error too), with the last names on disk.
    virtual void sortEnded(const SortSummary& /*summary*/) {}
    // The journal to record the sort in, so that it can be taken back; none: not recorded.
    virtual SortJournal* journal() { return nullptr; }
    // The journal has begun to record the sort as `sortId`, before any file is touched: the
    // number an undo takes it back by, also when the sort never gets to its end.
    virtual void sortBegun(std::int64_t /*sortId*/) {}
    // The sort's choices in words, for the journal's list.
    virtual std::string choicesText() const { return {}; }
};

} // namespace brelk
