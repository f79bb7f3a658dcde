// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_source.h"
#include "core/failure.h"
#include "core/metadata_loss.h"
#include "platform/transfer/transfer_observer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// A file the sort could not copy or move, and why; `source` is the sort's folder for a failure
// of the sort's last sync, which concerns no one file.
struct FailedFile {
    std::string source;
    Failure failure;
};

// What the person should know of a file the sort did not fail: the date it was sorted by is not
// its date taken, or its copy did not get all of its metadata.
enum class NoteKind {
    NoDateTaken,       // sorted by date taken, it had none: its modification date was used
    DateUnreadable,    // ... its date couldn't be read (a damaged file, a reader that failed)
    MetadataNotKept,   // copied or moved, whole, but some of its metadata not kept (`lost`)
    CompanionNameTaken // a companion's name after its photo's was taken: it has one of its own
};

struct FileNote {
    std::string source;
    NoteKind kind = NoteKind::NoDateTaken;
    MetadataLoss lost{};
};

// A file left where it is because the destination holds its content already.
struct SkippedFile {
    std::string source;
    std::string twin; // where that content is, as the disk showed it
};

// Why a sort ended before its last row.
enum class StopReason {
    None,   // it did not stop: every row was begun
    User,   // "Отмена", a closed window, a signal
    Fatal,  // a failure every later file would meet too (stopsTheSort): the disk full, gone...
    Journal // the sorts' journal could not be written: no file it doesn't know is transferred
};

// What a sort did, on every way out: its end, "Отмена", a failure that stops it, or a row
// whose date is no date.
struct SortSummary {
    bool completed = false; // false: it stopped (stop) or ended with an error
    StopReason stop = StopReason::None;
    // What stopped it (Fatal, Journal); reported to the host once, as the first of its kind.
    std::optional<Failure> stopFailure;
    // Rows never begun, or begun in a group that a stop ended before their names.
    int notDone = 0;
    int identical = 0; // files skipped because their identical twin was there already
    int clutter = 0;   // files skipped as card clutter (isCardClutter())
    // Files skipped as their content is in the destination already (skipSorted(), and
    // skipIdentical() for a twin outside the file's own folder), in the order met.
    std::vector<SkippedFile> skipped;
    int undated = 0;    // files sorted by date taken that had none: their mtime was used
    int unreadable = 0; // ... and those whose date couldn't be read: their mtime too
    int namedDate = 0;  // ... and those dated by their name instead (counted apart)
    int exifDate = 0;   // ... and those dated by their EXIF (or the format's own fields)
    int xmpDate = 0;    // ... by an XMP packet
    int videoDate = 0;  // ... by a video's header
    int copied = 0;     // files that got their name in the destination, by copy or move
    int moved = 0;
    // The mode last read: says which count a sort that transferred nothing shows.
    TransferMode mode = TransferMode::Copy;
    std::vector<FailedFile> failures; // in the order reported
    std::vector<FileNote> notes;      // in the order met
    // Where each row's date came from, by row (0 unused), for the rows the sort came to; None
    // for the others.
    std::vector<DateSource> dateSources;
    std::optional<std::int64_t> sortId; // the sort's number in the journal, when recorded
};

} // namespace brelk
