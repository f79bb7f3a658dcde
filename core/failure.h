// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace brelk {

// What went wrong, for the code that decides what to do next (a cancel ends a sort quietly; a
// file that failed is reported and the sort goes on). text/failure_text.cpp is the one place
// that words a failure for the user.
enum class FailureKind {
    Cancelled,         // stopped when asked: its progress window, "Отмена", a signal
    SourceChanged,     // the source was written to while, or after, it was copied
    SourceReplaced,    // another file now stands under the source's name
    TemporarySwapped,  // the hidden temporary was replaced or removed by someone else
    CopyReplaced,      // the copy's final name no longer holds the file written
    NotDurable,        // a sync failed: the copy or link may not survive a power cut
    NoSpace,           // no room or quota left (ENOSPC, EDQUOT)
    TooLargeForDisk,   // the destination can't hold a file that large (FAT32, EFBIG)
    NotFound,          // ENOENT
    LinkBelowBase,     // a link stands where a folder below the destination should be
    NoPermission,      // EACCES, EPERM, EROFS
    NameRefused,       // the disk refuses the name (EINVAL, EILSEQ, ENAMETOOLONG)
    NotRegularFile,    // a folder, device, FIFO or socket
    NotAFolder,        // a file stands where a folder should be
    NoFreeName,        // "name (n)" ran out of numbers or bytes
    AlreadyMoved,      // listed twice: the first row moved the file (path: where to)
    InvalidFolderName, // "." or ".." as a level of the destination
    InvalidDate,       // a date text that doesn't parse (path: the text)
    NoFileGiven,
    NoFolderGiven,
    SeveralFolders,    // more than one folder shows as the given text
    NotTransferred,    // the transfer gave no outcome for the file
    NoFileManager,     // the desktop has no program that shows a folder (path: the folder)
    NameTaken,         // the one name a file must get is taken (path: that path)
    ChangedSinceSort,  // a sorted file was changed, replaced or removed since (path: it)
    NothingToUndo,     // the sort was taken back already, or moved nothing
    JournalUnwritable, // the sorts' journal can't be opened or written (path: the journal)
    JournalBusy,       // another program holds the journal locked (path: the journal)
    JournalDamaged,    // the journal is no database, or a damaged one (path: the journal)
    JournalNewer,      // the journal was written by a newer Brelk (path: the journal)
    NoSuchSort,        // the journal has no sort of that number (path: the number)
    UndoRunning,       // another undo of the same sort is running
    OriginalGone,      // a copy's original is gone or changed: the copy is kept (path: the copy)
    FolderReplaced,    // a folder is now a link or another folder (path: the folder)
    FolderRenamed,     // a destination folder was renamed away (path: where it is now)
    DiskNotPresent,    // the disk that held a folder is not plugged in (path: the folder)
    LaterSortFirst,    // a later sort moved the file on: that one is undone first (path: file)
    PossibleCopy,      // may be a copy named as the sort was killed, or a twin that was there
                       // before: kept for the person to judge (path: the file)
    Other              // any other errno
};

// What was being done, where the wording depends on it.
enum class FailureStep {
    None,
    OpeningDestination,  // the folder a single file goes to
    MakingFolder,        // making or entering a level of a destination (path: up to it)
    SafeName,            // giving the name made safe for the disk (path: that name)
    SyncingLink,         // a link moved between disks (path: the new link)
    RemovingSource,      // a moved source, after its copy got its name (path: the copy)
    ConfirmingName,      // the sync after a file got its name (path: that name)
    ShownFolder,         // finding a folder from its shown text (path: the text)
    PlacingInFolder,     // giving a file its name in its destination folder (path: the folder)
    CurrentFolder,       // reading the current folder
    SavingText,          // writing a text the user saves, such as a sort's report (path: the file)
    CheckingDestination, // checking before a sort that files can be written there (path: it)
    ReadingFolder,       // a search opening or reading a folder (path: the folder)
    SyncingSources       // the sync of a disk moved sources were removed from (path: a folder)
};

struct Failure {
    FailureKind kind = FailureKind::Other;
    int error = 0; // the errno behind it, 0 when none
    std::string path;
    FailureStep step = FailureStep::None;

    // An unworded description for logs and test messages: kind, errno, step and path.
    std::string describe() const;
};

// Names that stay the same whatever the enums' order: the sorts' journal stores these.
const char* failureKindName(FailureKind kind);
const char* failureStepName(FailureStep step);
// The kind or step of a stored name; Other and None for a name this build doesn't know.
FailureKind failureKindNamed(const std::string& name);
FailureStep failureStepNamed(const std::string& name);

// A failure that every later file would meet as well (the disk full, read-only, failing or
// gone, no descriptors left), or a sync that could not confirm the names given: the sort stops
// after the group begun rather than try, and report, each remaining row. The journal's own
// failures stop a sort too, by their own way.
bool stopsTheSort(const Failure& failure);

// The failure of a system call, its kind told from its errno value.
Failure failureFromError(int error, std::string path = {}, FailureStep step = FailureStep::None);

inline Failure failureOf(FailureKind kind, std::string path = {},
                         FailureStep step = FailureStep::None) {
    return Failure{kind, 0, std::move(path), step};
}

// A sync that failed with `error`: what was written may not survive a power cut.
inline Failure notDurable(int error, std::string path = {}, FailureStep step = FailureStep::None) {
    return Failure{FailureKind::NotDurable, error, std::move(path), step};
}

// The same failure met during `step` at `path` (a source's removal after its copy).
inline Failure during(Failure failure, FailureStep step, std::string path) {
    failure.step = step;
    failure.path = std::move(path);
    return failure;
}

} // namespace brelk
