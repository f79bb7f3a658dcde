// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/failure.h"

#include <cerrno>

namespace brelk {

namespace {

// Gives failures names that can be stored and read back, sorts errno values into kinds, and
// decides which failures end a whole sort. The name functions are the single source of the
// spellings: the reverse lookups call them for each enumerator in turn until one matches.
// failureFromError keeps the raw errno beside the kind derived from it, and stopsTheSort relies on
// that, because one kind can cover both errors that stop a sort and errors that don't.
constexpr FailureKind kLastKind = FailureKind::Other;
// This and kLastKind bound the reverse lookups, so they must name the last enumerators. A step
// added after SyncingSources without moving this bound would be written by name but read back as
// None.
constexpr FailureStep kLastStep = FailureStep::SyncingSources;

} // namespace

// Changing a spelling here makes names already stored read back as Other. Two kinds must not share
// one, or the later would read back as the earlier.
const char* failureKindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::Cancelled:
        return "cancelled";
    case FailureKind::SourceChanged:
        return "source changed";
    case FailureKind::SourceReplaced:
        return "source replaced";
    case FailureKind::TemporarySwapped:
        return "temporary swapped";
    case FailureKind::CopyReplaced:
        return "copy replaced";
    case FailureKind::NotDurable:
        return "not durable";
    case FailureKind::NoSpace:
        return "no space";
    case FailureKind::TooLargeForDisk:
        return "too large for the disk";
    case FailureKind::NotFound:
        return "not found";
    case FailureKind::LinkBelowBase:
        return "link below the base";
    case FailureKind::NoPermission:
        return "no permission";
    case FailureKind::NameRefused:
        return "name refused";
    case FailureKind::NotRegularFile:
        return "not a regular file";
    case FailureKind::NotAFolder:
        return "not a folder";
    case FailureKind::NoFreeName:
        return "no free name";
    case FailureKind::AlreadyMoved:
        return "already moved";
    case FailureKind::InvalidFolderName:
        return "invalid folder name";
    case FailureKind::InvalidDate:
        return "invalid date";
    case FailureKind::NoFileGiven:
        return "no file given";
    case FailureKind::NoFolderGiven:
        return "no folder given";
    case FailureKind::SeveralFolders:
        return "several folders";
    case FailureKind::NotTransferred:
        return "not transferred";
    case FailureKind::NoFileManager:
        return "no file manager";
    case FailureKind::NameTaken:
        return "name taken";
    case FailureKind::ChangedSinceSort:
        return "changed since the sort";
    case FailureKind::NothingToUndo:
        return "nothing to undo";
    case FailureKind::JournalUnwritable:
        return "journal unwritable";
    case FailureKind::JournalBusy:
        return "journal busy";
    case FailureKind::JournalDamaged:
        return "journal damaged";
    case FailureKind::JournalNewer:
        return "journal newer";
    case FailureKind::NoSuchSort:
        return "no such sort";
    case FailureKind::UndoRunning:
        return "undo running";
    case FailureKind::OriginalGone:
        return "original gone";
    case FailureKind::FolderReplaced:
        return "folder replaced";
    case FailureKind::FolderRenamed:
        return "folder renamed";
    case FailureKind::DiskNotPresent:
        return "disk not present";
    case FailureKind::LaterSortFirst:
        return "later sort first";
    case FailureKind::PossibleCopy:
        return "possible copy";
    case FailureKind::Other:
        return "other";
    }
    // Reached only by a value that is no enumerator, since each one has its case above.
    return "?";
}

const char* failureStepName(FailureStep step) {
    switch (step) {
    case FailureStep::None:
        return "";
    case FailureStep::OpeningDestination:
        return "opening destination";
    case FailureStep::MakingFolder:
        return "making folder";
    case FailureStep::SafeName:
        return "safe name";
    case FailureStep::SyncingLink:
        return "syncing link";
    case FailureStep::RemovingSource:
        return "removing source";
    case FailureStep::ShownFolder:
        return "shown folder";
    case FailureStep::PlacingInFolder:
        return "placing in folder";
    case FailureStep::CurrentFolder:
        return "current folder";
    case FailureStep::SavingText:
        return "saving text";
    case FailureStep::CheckingDestination:
        return "checking destination";
    case FailureStep::ConfirmingName:
        return "confirming name";
    case FailureStep::ReadingFolder:
        return "reading folder";
    case FailureStep::SyncingSources:
        return "syncing sources";
    }
    return "?";
}

// Tries the values from 0 up to the last kind, which needs the enumerators to stay consecutive,
// without gaps or explicit values.
FailureKind failureKindNamed(const std::string& name) {
    for (int kind = 0; kind <= static_cast<int>(kLastKind); ++kind) {
        if (name == failureKindName(static_cast<FailureKind>(kind))) {
            return static_cast<FailureKind>(kind);
        }
    }
    return FailureKind::Other;
}

FailureStep failureStepNamed(const std::string& name) {
    for (int step = 0; step <= static_cast<int>(kLastStep); ++step) {
        if (name == failureStepName(static_cast<FailureStep>(step))) {
            return static_cast<FailureStep>(step);
        }
    }
    // An unknown step is dropped rather than reported, so the failure then reads as one with no
    // particular step.
    return FailureStep::None;
}

namespace {

// Several errno values fold into one kind: EACCES, EPERM and EROFS all become NoPermission.
// Whoever needs the difference must look at Failure::error.
FailureKind kindOfError(int error) {
    switch (error) {
    case ECANCELED:
        return FailureKind::Cancelled;
    case ENOENT:
        return FailureKind::NotFound;
    case ENOSPC:
    case EDQUOT:
        return FailureKind::NoSpace;
    case EFBIG:
        return FailureKind::TooLargeForDisk;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureKind::NoPermission;
    case EINVAL:
    case EILSEQ:
    case ENAMETOOLONG:
        return FailureKind::NameRefused;
    case ENOTDIR:
        return FailureKind::NotAFolder;
    case EISDIR:
        return FailureKind::NotRegularFile;
    default:
        return FailureKind::Other;
    }
}

} // namespace

// The kind is checked before the errno, so a journal failure that carries ENOSPC still returns
// false here instead of matching the list below.
bool stopsTheSort(const Failure& failure) {
    switch (failure.kind) {
    case FailureKind::JournalUnwritable:
    case FailureKind::JournalBusy:
    case FailureKind::JournalDamaged:
    case FailureKind::JournalNewer:
        return false;
    case FailureKind::NotDurable:
        // A failed sync at another step falls through to the errno check: with EIO it still stops
        // the sort, with EINVAL it doesn't.
        if (failure.step == FailureStep::ConfirmingName) {
            return true;
        }
        break;
    default:
        break;
    }
    // KIO's list (isFatalCopyError), and ENFILE with EMFILE.
    switch (failure.error) {
    // EACCES and EPERM are left out because they can concern a single file, whereas EROFS, of the
    // same kind, stops the sort.
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
    case ENXIO:
    case ENODEV:
    case EMFILE:
    case ENFILE:
        return true;
    default:
        return false;
    }
}

// Parts that are unset are left out. On Linux, ENOSPC while making "/out" reads "no space (errno
// 28) at step 2: /out". The step is printed as its number, which shifts if the enum is reordered,
// unlike the stored names.
std::string Failure::describe() const {
    std::string text = failureKindName(kind);
    if (error != 0) {
        text += " (errno " + std::to_string(error) + ")";
    }
    if (step != FailureStep::None) {
        text += " at step " + std::to_string(static_cast<int>(step));
    }
    if (!path.empty()) {
        text += ": " + path;
    }
    return text;
}

// Only the kind is derived here; an errno outside kindOfError's cases gives Other, with the number
// kept for describe() and stopsTheSort().
Failure failureFromError(int error, std::string path, FailureStep step) {
    return Failure{kindOfError(error), error, std::move(path), step};
}

} // namespace brelk
