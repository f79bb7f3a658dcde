// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/undo_plan.h"

#include "commands/undo_run.h"
#include "core/collision_name.h"
#include "platform/journal/inode_search.h"
#include "platform/journal/undo_steps.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/source_file.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <thread>
#include <unistd.h>

namespace brelk {

namespace {

UndoDecision keep(Failure why) {
    UndoDecision decision;
    decision.step = UndoStep::Keep;
    decision.why = std::move(why);
    return decision;
}

std::uint64_t deviceOf(const std::optional<FileStamp>& stamp) {
    return stamp ? stamp->device : 0;
}

bool sameInode(const struct stat& now, const FileStamp& then) {
    return static_cast<std::uint64_t>(now.st_dev) == then.device &&
           static_cast<std::uint64_t>(now.st_ino) == then.inode;
}

// A folder that is gone takes the file with it: nothing of it is left to take back. Any other
// reason the folder can't be reached keeps the file.
bool folderGone(const Failure& why) {
    return why.kind == FailureKind::NotFound;
}

// How far along a name's "(n)" series a copy being named is looked for.
constexpr unsigned kNamingSeries = 1000;

// How long a name's empty reservation is looked at for the rename onto it: past the second for
// which the kernel keeps a FUSE disk's answers about a name.
constexpr std::chrono::milliseconds kReservationWait{3000};

// `name` in the open folder, looked at again every so often for up to kReservationWait while
// `waiting` says so of what it shows.
std::optional<struct stat>
lookedUpAfterWait(int folderFd, const std::string& name,
                  const std::function<bool(const std::optional<struct stat>&)>& waiting) {
    std::optional<struct stat> now = lookUp(folderFd, name);
    const auto poll = kReservationWait / 20;
    for (auto waited = poll; waiting(now) && waited <= kReservationWait; waited += poll) {
        std::this_thread::sleep_for(poll);
        now = lookUp(folderFd, name);
    }
    return now;
}

} // namespace

UndoDecider::UndoDecider(const JournalSort& sort, const UndoContext& context,
                         CheckedFolders::Missing missing)
    : sort_(sort), context_(context), missing_(missing), folders_(context.levels),
      movedFiles_(sort.base) {}

Result<KeptFolder> UndoDecider::sourceFolder(const JournalFile& file,
                                             CheckedFolders::Missing missing) {
    return folders_.open(splitPath(file.source).folder, deviceOf(file.sourceStamp), missing);
}

std::optional<UndoDecider::Original> UndoDecider::originalThere(const JournalFile& file) {
    if (!file.sourceStamp) {
        return std::nullopt;
    }
    const PathParts parts = splitPath(file.source);
    const Result<KeptFolder> folder = sourceFolder(file, CheckedFolders::Missing::Fail);
    if (!folder || folder.value().fd < 0) {
        return std::nullopt;
    }
    const std::optional<struct stat> now = lookUp(folder.value().fd, parts.name);
    if (!now || !S_ISREG(now->st_mode) || !sameFileAndData(*now, *file.sourceStamp)) {
        return std::nullopt;
    }
    return Original{folder.value(), *now};
}

UndoDecision UndoDecider::copyDecision(const JournalFile& file, const std::string& path,
                                       const FileStamp& stamp, bool timesKnown) {
    const PathParts parts = splitPath(path);
    const Result<KeptFolder> from =
        folders_.open(parts.folder, stamp.device, CheckedFolders::Missing::Fail);
    if (!from) {
        return folderGone(from.reason()) ? UndoDecision{} : keep(from.reason());
    }
    const std::optional<struct stat> now = lookUp(from.value().fd, parts.name);
    if (!now) {
        return {}; // removed already
    }
    // A copy whose name was being given when a sort was killed: its times may have been set
    // after the identity was taken, and the bytes decide. Where inode numbers are handed out
    // again (FAT, exFAT) a copy's may have changed: its size and mtime, then its bytes, tell.
    const bool stable = stableInodes(from.value(), stamp.device);
    const bool sameData =
        now->st_size == stamp.size &&
        (!timesKnown ||
         static_cast<std::int64_t>(now->st_mtim.tv_sec) * 1'000'000'000 + now->st_mtim.tv_nsec ==
             stamp.mtimeNs);
    const bool same = !stable      ? sameData
                      : timesKnown ? sameFileAndData(*now, stamp)
                                   : sameInode(*now, stamp) && sameData;
    if (!S_ISREG(now->st_mode) || !same) {
        return keep(failureOf(FailureKind::ChangedSinceSort, path));
    }
    const std::optional<Original> original = originalThere(file);
    if (!original) {
        return keep(failureOf(FailureKind::OriginalGone, path));
    }
    // The ctime moves with an edit whose tool puts the mtime back, and with every rename (a
    // later sort's and its undo's): then only the same bytes as the original let it go.
    const bool untouched = stable && timesKnown && stampOf(*now).ctimeNs == stamp.ctimeNs;
    if (!untouched &&
        !sameBytes(from.value().fd, parts.name, original->folder.fd, splitPath(file.source).name)) {
        return keep(failureOf(FailureKind::ChangedSinceSort, path));
    }
    UndoDecision decision;
    decision.step = UndoStep::RemoveCopy;
    decision.from = from.value();
    decision.name = parts.name;
    decision.at = path;
    decision.stamp = stampOf(*now);
    decision.originalCtimeNs = stampOf(original->now).ctimeNs;
    return decision;
}

UndoDecision UndoDecider::moveDecision(const JournalFile& file, bool twin) {
    const std::string& path = file.destination;
    const FileStamp& stamp = *file.destinationStamp;
    if (path == file.source) {
        return {}; // it stayed where it was
    }
    const PathParts home = splitPath(file.source);
    const PathParts there = splitPath(path);
    // Back already? An undo cut short may have gone that far.
    const Result<KeptFolder> homeNow = sourceFolder(file, CheckedFolders::Missing::Fail);
    if (!homeNow && !folderGone(homeNow.reason())) {
        return keep(homeNow.reason());
    }
    if (homeNow && homeNow.value().fd >= 0) {
        if (const std::optional<struct stat> atHome = lookUp(homeNow.value().fd, home.name)) {
            if (!twin && sameInode(*atHome, stamp)) {
                return {}; // renamed back before the undo's record of it
            }
            // Put back by an undo cut short (on a disk whose inodes change with a rename, the
            // same bytes tell it), or another file: only the same bytes let the sort's go.
            if (context_.putBack.count(file.seq) == 0) {
                return keep(failureOf(FailureKind::NameTaken, file.source));
            }
            // Copied back by an undo cut short: the sort's file, if still there, goes.
            const Result<KeptFolder> from =
                folders_.open(there.folder, stamp.device, CheckedFolders::Missing::Fail);
            const std::optional<struct stat> left =
                from ? lookUp(from.value().fd, there.name) : std::nullopt;
            if (twin || !left || !sameFileAndData(*left, stamp)) {
                return {};
            }
            if (!sameBytes(from.value().fd, there.name, homeNow.value().fd, home.name)) {
                return keep(failureOf(FailureKind::NameTaken, file.source));
            }
            UndoDecision decision;
            decision.step = UndoStep::RemoveLeftover;
            decision.from = from.value();
            decision.name = there.name;
            decision.at = path;
            decision.stamp = stampOf(*left);
            return decision;
        }
    }
    const Result<KeptFolder> from =
        folders_.open(there.folder, stamp.device, CheckedFolders::Missing::Fail);
    if (!from && !folderGone(from.reason())) {
        return keep(from.reason());
    }
    const std::optional<struct stat> now =
        from ? lookUp(from.value().fd, there.name) : std::nullopt;
    if (!now || !S_ISREG(now->st_mode) || !sameFileAndData(*now, stamp)) {
        if (!now && context_.movedOnLater.count(file.seq) != 0) {
            return keep(failureOf(FailureKind::LaterSortFirst, path));
        }
        return keep(failureOf(FailureKind::ChangedSinceSort, path));
    }
    const Result<KeptFolder> to = sourceFolder(file, missing_);
    if (!to) {
        return keep(to.reason());
    }
    UndoDecision decision;
    decision.step = twin ? UndoStep::CopyBack : UndoStep::MoveBack;
    decision.from = from.value();
    decision.name = there.name;
    decision.at = path;
    decision.to = to.value();
    decision.stamp = stampOf(*now);
    return decision;
}

std::optional<std::string> UndoDecider::nameOfInode(const KeptFolder& folder,
                                                    const std::string& path, std::uint64_t inode) {
    auto [names, added] = inodes_.try_emplace(path);
    if (added) {
        const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (listing == nullptr && fd >= 0) {
            ::close(fd);
        }
        while (listing != nullptr) {
            const dirent* entry = ::readdir(listing);
            if (entry == nullptr) {
                break;
            }
            names->second.emplace(entry->d_ino, entry->d_name);
        }
        if (listing != nullptr) {
            ::closedir(listing);
        }
    }
    const auto found = names->second.find(inode);
    if (found == names->second.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool UndoDecider::stableInodes(const KeptFolder& folder, std::uint64_t device) {
    if (folder.fd < 0) {
        return true; // a folder still to be made holds nothing to look for
    }
    const auto [known, added] = stableInodes_.try_emplace(device, true);
    if (added) {
        known->second = fileSystemTraits(folder.fd).stableInodes;
    }
    return known->second;
}

UndoDecision UndoDecider::namingDecision(const JournalFile& file) {
    // Its data was on disk and its name about to be given when the sort ended: found in its
    // folder by its inode, or, where a rename gives a new inode (FAT, exFAT through FUSE), still
    // in its hidden temporary, or under the name it was to get or that name's "(n)" series, named
    // since the sort began and with the same bytes as its original. Not found: never named.
    if (!file.destinationStamp) {
        return {};
    }
    const FileStamp& written = *file.destinationStamp;
    const PathParts meant = splitPath(file.destination);
    const Result<KeptFolder> folder =
        folders_.open(meant.folder, written.device, CheckedFolders::Missing::Fail);
    if (!folder) {
        return folderGone(folder.reason()) ? UndoDecision{} : keep(folder.reason());
    }
    const auto pathIn = [&meant](const std::string& name) {
        return meant.folder == "/" ? "/" + name : meant.folder + "/" + name;
    };
    // Where numbers are handed out again (FAT, exFAT), the recorded one may now be another
    // file's: only the name and the bytes tell there.
    const bool stable = stableInodes(folder.value(), written.device);
    if (stable) {
        const std::optional<std::string> name =
            nameOfInode(folder.value(), meant.folder, written.inode);
        if (name && lookUp(folder.value().fd, *name)) {
            return copyDecision(file, pathIn(*name), written, false);
        }
    }
    const std::optional<Original> original = originalThere(file);
    if (!file.temporary.empty()) {
        std::optional<struct stat> held = lookUp(folder.value().fd, file.temporary);
        // Beside an empty reservation at the series' end, the killed sort's rename onto it may
        // still land through FUSE (fusefat has been seen to land it after the temporary's own
        // removal): the temporary is looked at for a while; still there, neither is touched and
        // the name is told as a possible copy.
        const std::optional<std::string> reserved =
            held && !stable ? emptySeriesEnd(folder.value(), meant.name) : std::nullopt;
        if (reserved) {
            held = lookedUpAfterWait(
                folder.value().fd, file.temporary,
                [](const std::optional<struct stat>& now) { return now.has_value(); });
            if (held) {
                // Without its original the temporary may hold the only copy: it is told.
                return original
                           ? keep(failureOf(FailureKind::PossibleCopy, pathIn(*reserved)))
                           : keep(failureOf(FailureKind::OriginalGone, pathIn(file.temporary)));
            }
        } else if (held) {
            return temporaryDecision(file, folder.value(), pathIn(file.temporary), *held, original);
        }
    }
    const std::string originalName = splitPath(file.source).name;
    std::optional<std::string> last;     // the last name of the series there
    std::optional<std::string> sameSize; // the last there of the copy's size
    for (unsigned number = 1; number <= kNamingSeries; ++number) {
        const std::optional<std::string> name = collisionName(meant.name, number, 255);
        const std::optional<struct stat> there =
            name ? lookUp(folder.value().fd, *name) : std::nullopt;
        if (!there) {
            break; // the series a placement follows ends at its first free name
        }
        last = *name;
        if (!S_ISREG(there->st_mode) || there->st_size != written.size) {
            continue;
        }
        sameSize = *name;
        if (!original || !sameBytes(folder.value().fd, *name, original->folder.fd, originalName)) {
            continue;
        }
        // Named since the sort began (its ctime tells, where the disk keeps one): the sort's.
        // A disk that shows no such time can't tell it from a twin that stood there before.
        if (there->st_ctim.tv_sec >= sort_.started) {
            return copyDecision(file, pathIn(*name), stampOf(*there), true);
        }
        return keep(failureOf(FailureKind::PossibleCopy, pathIn(*name)));
    }
    if (!original) {
        // No original to compare with: the last file of the copy's size in the series is told
        // as the copy, and kept.
        return sameSize ? keep(failureOf(FailureKind::OriginalGone, pathIn(*sameSize)))
                        : UndoDecision{};
    }
    // Its temporary gone, the data went under a name; on a disk that gives names by an O_EXCL
    // reservation and a rename onto it, a last name still empty may be the reservation that the
    // rename is still coming to through FUSE (the kernel finishes it after the killed sort).
    if (!stable && last && !file.temporary.empty() && written.size != 0) {
        return reservedDecision(file, folder.value(), *last, pathIn(*last), *original);
    }
    return {};
}

std::optional<std::string> UndoDecider::emptySeriesEnd(const KeptFolder& folder,
                                                       const std::string& name) {
    std::optional<std::string> last;
    for (unsigned number = 1; number <= kNamingSeries; ++number) {
        const std::optional<std::string> candidate = collisionName(name, number, 255);
        if (!candidate || !lookUp(folder.fd, *candidate)) {
            break;
        }
        last = candidate;
    }
    const std::optional<struct stat> end = last ? lookUp(folder.fd, *last) : std::nullopt;
    if (!end || !S_ISREG(end->st_mode) || end->st_size != 0) {
        return std::nullopt;
    }
    return last;
}

UndoDecision UndoDecider::temporaryDecision(const JournalFile& file, const KeptFolder& folder,
                                            const std::string& path, const struct stat& held,
                                            const std::optional<Original>& original) {
    // Its name was never given and no rename is on its way (no reservation): the data is still
    // where it was written, and goes as a copy would.
    if (!original) {
        return keep(failureOf(FailureKind::OriginalGone, path)); // perhaps the only copy
    }
    if (!S_ISREG(held.st_mode) || held.st_size != file.destinationStamp->size ||
        !sameBytes(folder.fd, file.temporary, original->folder.fd, splitPath(file.source).name)) {
        return keep(failureOf(FailureKind::ChangedSinceSort, path));
    }
    UndoDecision decision;
    decision.step = UndoStep::RemoveCopy;
    decision.from = folder;
    decision.name = file.temporary;
    decision.at = path;
    decision.stamp = stampOf(held);
    decision.originalCtimeNs = stampOf(original->now).ctimeNs;
    return decision;
}

UndoDecision UndoDecider::reservedDecision(const JournalFile& file, const KeptFolder& folder,
                                           const std::string& name, const std::string& path,
                                           const Original& original) {
    const std::optional<struct stat> found = lookUp(folder.fd, name);
    if (!found || !S_ISREG(found->st_mode) || found->st_size != 0) {
        return {}; // not a reservation: the series holds no copy of it
    }
    const std::optional<struct stat> now =
        lookedUpAfterWait(folder.fd, name, [](const std::optional<struct stat>& seen) {
            return seen && seen->st_size == 0;
        });
    if (now && S_ISREG(now->st_mode) && now->st_size == file.destinationStamp->size &&
        sameBytes(folder.fd, name, original.folder.fd, splitPath(file.source).name)) {
        return copyDecision(file, path, stampOf(*now), true);
    }
    // Still empty, or filled with something else: it may yet hold the copy, and is told.
    return keep(failureOf(FailureKind::PossibleCopy, path));
}

UndoDecision UndoDecider::foundMove(const JournalFile& file) {
    // A move a crash cut short before the journal knew where it went: found by its inode.
    const PathParts home = splitPath(file.source);
    const Result<KeptFolder> homeNow = sourceFolder(file, CheckedFolders::Missing::Fail);
    if (homeNow && homeNow.value().fd >= 0) {
        const std::optional<struct stat> there = lookUp(homeNow.value().fd, home.name);
        if (!file.sourceStamp || (there && sameInode(*there, *file.sourceStamp))) {
            return {}; // never moved
        }
    } else if (!homeNow && !folderGone(homeNow.reason())) {
        return keep(homeNow.reason());
    }
    if (!file.sourceStamp) {
        return {};
    }
    const std::optional<std::string> found =
        movedFiles_.find(file.sourceStamp->device, file.sourceStamp->inode);
    const std::optional<FileStamp> stamp = found ? stampAt(*found) : std::nullopt;
    if (!stamp || stamp->size != file.sourceStamp->size ||
        stamp->mtimeNs != file.sourceStamp->mtimeNs) {
        return keep(failureOf(FailureKind::ChangedSinceSort, file.source));
    }
    JournalFile moved = file;
    moved.destination = *found;
    moved.destinationStamp = stamp;
    return moveDecision(moved, false);
}

UndoDecision UndoDecider::decide(const JournalFile& file) {
    switch (file.fate) {
    case FileFate::Failed:
        return {};
    case FileFate::Intended:
        // A copy the journal never saw named: nothing known to take back.
        return file.mode == TransferMode::Move ? foundMove(file) : UndoDecision{};
    case FileFate::Naming:
        return namingDecision(file);
    case FileFate::Identical:
        if (file.mode == TransferMode::Copy) {
            return {}; // nothing was written
        }
        break;
    case FileFate::Placed:
    case FileFate::Done:
        break;
    }
    if (!file.destinationStamp) {
        return keep(failureOf(FailureKind::ChangedSinceSort, file.destination));
    }
    bool copy = file.mode == TransferMode::Copy;
    if (file.fate == FileFate::Placed) {
        // Named, but a crash came before its source went: with the source still there, the
        // file in the destination is a copy.
        copy = originalThere(file).has_value();
    }
    if (copy) {
        return copyDecision(file, file.destination, *file.destinationStamp, true);
    }
    return moveDecision(file, file.fate == FileFate::Identical);
}

bool UndoDecider::handsOn(const JournalFile& file, const UndoDecision& decision) {
    if (file.fate != FileFate::Done || decision.at != file.destination) {
        return false;
    }
    return (decision.step == UndoStep::MoveBack && file.mode == TransferMode::Move) ||
           (decision.step == UndoStep::RemoveCopy && file.mode == TransferMode::Copy);
}

std::optional<std::pair<KeptFolder, struct stat>> UndoDecider::asPlanned(const JournalFile& file,
                                                                         std::int64_t ctimeNs) {
    if (!file.destinationStamp) {
        return std::nullopt;
    }
    const PathParts there = splitPath(file.destination);
    const Result<KeptFolder> from =
        folders_.open(there.folder, file.destinationStamp->device, CheckedFolders::Missing::Fail);
    if (!from || from.value().fd < 0) {
        return std::nullopt;
    }
    const std::optional<struct stat> now = lookUp(from.value().fd, there.name);
    if (!now || !S_ISREG(now->st_mode) || !sameFileAndData(*now, *file.destinationStamp) ||
        stampOf(*now).ctimeNs != ctimeNs) {
        return std::nullopt;
    }
    return std::make_pair(from.value(), *now);
}

UndoDecision UndoDecider::decideAgain(const JournalFile& file, const PlannedUndoStep& planned) {
    if (planned.seq != file.seq || file.fate != FileFate::Done) {
        return decide(file);
    }
    const bool moveBack = planned.step == UndoStep::MoveBack && file.mode == TransferMode::Move;
    const bool removeCopy = planned.step == UndoStep::RemoveCopy && file.mode == TransferMode::Copy;
    if (!moveBack && !removeCopy) {
        return decide(file);
    }
    const std::optional<std::pair<KeptFolder, struct stat>> found =
        asPlanned(file, planned.ctimeNs);
    if (!found) {
        return decide(file);
    }
    UndoDecision decision;
    decision.step = planned.step;
    decision.from = found->first;
    decision.name = splitPath(file.destination).name;
    decision.at = file.destination;
    decision.stamp = stampOf(found->second);
    if (moveBack) {
        // Its old name is not looked at: a name taken meanwhile fails the exact name, and the
        // file stays.
        const Result<KeptFolder> to = sourceFolder(file, missing_);
        if (!to) {
            return decide(file);
        }
        decision.to = to.value();
        return decision;
    }
    // A copy goes only while its original is there, unchanged since the plan found it so.
    const std::optional<Original> original = originalThere(file);
    if (!original || stampOf(original->now).ctimeNs != planned.originalCtimeNs) {
        return decide(file);
    }
    decision.originalCtimeNs = planned.originalCtimeNs;
    return decision;
}

namespace {

// What the journal knows of sort `id` beyond its files, or why it can't be read.
Result<UndoContext> undoContext(SortJournal& journal, std::int64_t id) {
    using R = Result<UndoContext>;
    UndoContext context;
    Result<std::vector<JournalLevel>> levels = journal.levels(id);
    if (!levels) {
        return R::failure(levels.reason());
    }
    context.levels = std::move(levels.value());
    Result<std::map<int, FileStamp>> putBack = journal.putBack(id);
    if (!putBack) {
        return R::failure(putBack.reason());
    }
    context.putBack = std::move(putBack.value());
    Result<std::map<int, std::int64_t>> later = journal.movedOnLater(id);
    if (!later) {
        return R::failure(later.reason());
    }
    context.movedOnLater = std::move(later.value());
    return R::success(std::move(context));
}

// Files read from the journal at a time: about a group's.
constexpr int kBatch = 1000;

} // namespace

Result<UndoLoad> loadUndo(SortJournal& journal, std::int64_t sortId) {
    using R = Result<UndoLoad>;
    Result<JournalSort> sort = journal.sort(sortId);
    if (!sort) {
        return R::failure(sort.reason());
    }
    if (!canUndo(sort.value())) {
        return R::failure(failureOf(FailureKind::NothingToUndo));
    }
    Result<UndoContext> context = undoContext(journal, sortId);
    if (!context) {
        return R::failure(context.reason());
    }
    return R::success(UndoLoad{std::move(sort.value()), std::move(context.value())});
}

Status forEachBatchToUndo(SortJournal& journal, std::int64_t sortId,
                          const std::function<bool(const std::vector<JournalFile>&)>& batch) {
    int before = std::numeric_limits<int>::max();
    for (;;) {
        const Result<std::vector<JournalFile>> files = journal.filesToUndo(sortId, before, kBatch);
        if (!files) {
            return Status::failure(files.reason());
        }
        if (files.value().empty() || !batch(files.value())) {
            return succeeded();
        }
        before = files.value().back().seq;
    }
}

Result<UndoPlan> planUndo(SortJournal& journal, std::int64_t sortId) {
    using R = Result<UndoPlan>;
    const Result<UndoLoad> load = loadUndo(journal, sortId);
    if (!load) {
        return R::failure(load.reason());
    }
    const Result<std::vector<JournalSort>> all = journal.sorts();
    if (!all) {
        return R::failure(all.reason());
    }
    UndoPlan plan;
    plan.sort = load.value().sort;
    std::set<std::int64_t> later;
    for (const auto& [seq, id] : load.value().context.movedOnLater) {
        later.insert(id);
    }
    for (const JournalSort& other : all.value()) {
        const bool sameFolders = other.base == plan.sort.base || other.source == plan.sort.base ||
                                 other.base == plan.sort.source;
        if (other.id > sortId && canUndo(other) && sameFolders) {
            later.insert(other.id);
        }
    }
    plan.laterSorts.assign(later.rbegin(), later.rend());
    UndoDecider decider(plan.sort, load.value().context, CheckedFolders::Missing::Plan);
    const Status read = forEachBatchToUndo(journal, sortId, [&](const auto& files) {
        for (const JournalFile& file : files) {
            const UndoDecision decision = decider.decide(file);
            switch (decision.step) {
            case UndoStep::Nothing:
                break;
            case UndoStep::RemoveCopy:
            case UndoStep::RemoveLeftover:
                ++plan.copiesRemoved;
                break;
            case UndoStep::MoveBack:
            case UndoStep::CopyBack:
                ++plan.putBack;
                break;
            case UndoStep::Keep:
                plan.originalsGone += decision.why.kind == FailureKind::OriginalGone ? 1 : 0;
                plan.kept.push_back(
                    {file.destination.empty() ? file.source : file.destination, decision.why});
                break;
            }
            if (UndoDecider::handsOn(file, decision)) {
                plan.steps.push_back(
                    {file.seq, decision.step, decision.stamp.ctimeNs, decision.originalCtimeNs});
            }
            if (decider.folders().openCount() > 256) {
                decider.folders().release();
            }
        }
        return true;
    });
    if (!read) {
        return R::failure(read.reason());
    }
    return R::success(std::move(plan));
}

} // namespace brelk
