// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/placement_engine.h"

#include "core/collision_name.h"
#include "core/windows_names.h"
#include "platform/posix/cached_stat.h"
#include "platform/posix/case_rename.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

namespace {

Placement failed(Failure why) {
    Placement placement;
    placement.failure = std::move(why);
    return placement;
}

// Whether the sort could read the file's data, as its open would find: root reads any file;
// anyone else is asked about (permission bits and ACLs), which opens nothing.
int readable(const SourceRef& source) {
    static const bool root = ::geteuid() == 0;
    if (root || ::faccessat(source.at(), source.name.c_str(), R_OK, AT_EACCESS) == 0) {
        return 0;
    }
    return errno;
}

} // namespace

bool staysInItsFolder(const struct stat& sourceFolder, const struct stat& destination) {
    return sameFile(sourceFolder, destination);
}

Status fitsOnDisk(std::uint64_t bytes, const FileSystemTraits& traits) {
    if (bytes > traits.maxFileSize) {
        return Status::failure(failureOf(FailureKind::TooLargeForDisk));
    }
    return succeeded();
}

std::string twinSeriesName(const std::string& name, const FileSystemTraits& traits) {
    return traits.windowsNames ? windowsSafeName(name) : name;
}

bool keepsItsName(const std::string& own, const std::string& wanted,
                  const FileSystemTraits& traits) {
    if (wanted.empty()) {
        return true;
    }
    const std::string series = twinSeriesName(wanted, traits);
    if (own == series) {
        return true;
    }
    // "name (n).ext": the number read back, and its name made again to compare.
    const std::size_t open = own.rfind(" (");
    if (open == std::string::npos) {
        return false;
    }
    unsigned number = 0;
    std::size_t at = open + 2;
    for (; at < own.size() && own[at] >= '0' && own[at] <= '9' && number < 1'000'000; ++at) {
        number = number * 10 + static_cast<unsigned>(own[at] - '0');
    }
    if (number < 2 || at >= own.size() || own[at] != ')') {
        return false;
    }
    return collisionName(series, number, std::max(own.size(), series.size())) == own;
}

Result<LookedUpSource> lookUpToPlace(const SourceRef& source, TransferMode mode) {
    using R = Result<LookedUpSource>;
    LookedUpSource found;
    const bool move = mode == TransferMode::Move;
    if (const int error = cachedStat(source.at(), source.name.c_str(),
                                     move ? AT_SYMLINK_NOFOLLOW : 0, found.linkInfo)) {
        return R::failure(failureFromError(error));
    }
    found.fileInfo = found.linkInfo;
    if (S_ISLNK(found.linkInfo.st_mode)) {
        if (const int error = cachedStat(source.at(), source.name.c_str(), 0, found.fileInfo)) {
            return R::failure(failureFromError(error));
        }
    }
    if (!S_ISREG(found.fileInfo.st_mode)) {
        return R::failure(failureOf(FailureKind::NotRegularFile));
    }
    return R::success(found);
}

Result<std::string> giveFreeName(FolderView& folder, const std::string& folderPath,
                                 const std::string& name) {
    return placeUnderFreeName(
        folder.fd(), folderPath, name, folder.traits(),
        [&folder](const std::string& candidate) { return folder.place(candidate); });
}

Result<std::string> giveNameLike(FolderView& folder, const std::string& folderPath,
                                 const std::string& like, const std::string& own, bool& likeTaken) {
    // The photo's name is one the disk took already: only the companion's own part may need
    // making safe.
    const std::string name = folder.traits().windowsNames ? windowsSafeName(like) : like;
    Result<std::string> placed =
        placeUnderExactName(folder.fd(), folderPath, name, [&folder](const std::string& candidate) {
            return folder.place(candidate);
        });
    if (placed || placed.reason().kind != FailureKind::NameTaken) {
        return placed;
    }
    likeTaken = true;
    return giveFreeName(folder, folderPath, own);
}

namespace {

// A placement of `step` under `name`.
Placement placement(PlacementStep step, std::string name) {
    Placement decided;
    decided.step = step;
    decided.name = std::move(name);
    return decided;
}

// Whether the source's data goes to the folder (not a rename, not a link moved): it must fit
// there and be readable.
Status checkDataGoes(const SourceRef& ref, const LookedUpSource& found, FolderView& folder) {
    if (const Status fits =
            fitsOnDisk(static_cast<std::uint64_t>(found.fileInfo.st_size), folder.traits());
        !fits) {
        return fits;
    }
    if (const int error = readable(ref)) {
        return Status::failure(failureFromError(error));
    }
    return succeeded();
}

// The name of the source's identical twin in the folder, under `own` or its "(n)" series; none
// if no twin stands there.
Result<std::optional<std::string>> identicalTwinName(const SourceRef& ref, FolderView& folder,
                                                     const std::string& own, bool move) {
    using R = Result<std::optional<std::string>>;
    const std::string name = twinSeriesName(own, folder.traits());
    struct stat first {};
    // The series begins with the name itself: where it is free there is no twin, and the
    // source is not opened.
    if (cachedStat(folder.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, first) != 0) {
        return R::success(std::nullopt);
    }
    const Result<OpenedSource> opened = openSource(ref, !move);
    if (!opened) {
        return R::failure(opened.reason());
    }
    if (const std::optional<Twin> twin = findIdenticalTwin(
            folder.fd(), name, opened.value().fd.get(), opened.value().info.st_size)) {
        return R::success(twin->name);
    }
    return R::success(std::nullopt);
}

} // namespace

Placement decidePlacement(SourceFolders& sources, const std::string& source,
                          const std::string& folderPath, FolderView& folder, TransferMode mode,
                          bool skipIdentical, const std::string& wanted,
                          const std::optional<std::string>& like) {
    if (source.empty()) {
        return failed(failureOf(FailureKind::NoFileGiven));
    }
    const PathParts parts = splitPath(source);
    const Result<int> sourceFolder = sources.open(parts.folder);
    if (!sourceFolder) {
        return failed(sourceFolder.reason());
    }
    const SourceRef ref{sourceFolder.value(), parts.name};
    const Result<LookedUpSource> looked = lookUpToPlace(ref, mode);
    if (!looked) {
        return failed(looked.reason());
    }
    const LookedUpSource& found = looked.value();
    const bool move = mode == TransferMode::Move;
    bool inItsFolder = false;
    if (move && folder.exists()) {
        const KeptFolder* here = sources.identity();
        inItsFolder = here != nullptr && staysInItsFolder(here->info, folder.identity());
        // Asked for another name (a name template), it is renamed in its folder instead.
        // A companion keeps its name only where it is already the one after its photo's.
        const bool keeps =
            like ? parts.name == *like : keepsItsName(parts.name, wanted, folder.traits());
        if (inItsFolder && keeps) {
            return placement(PlacementStep::Stays, parts.name);
        }
        // Only its letter case asked to change, where the disk doesn't tell case apart.
        if (inItsFolder && folder.traits().renamesCase &&
            onlyItsCaseChanges(folder.fd(), parts.name, wanted)) {
            Placement renamed;
            renamed.step = PlacementStep::Transfer;
            renamed.name = wanted;
            return renamed;
        }
    }
    const std::string& own = wanted.empty() ? parts.name : wanted;
    // Within one disk a move is a rename: the file's data is neither read nor written again.
    const bool link = S_ISLNK(found.linkInfo.st_mode);
    const bool rename = move && found.linkInfo.st_dev == folder.identity().st_dev;
    if (!rename && !(move && link)) {
        if (const Status goes = checkDataGoes(ref, found, folder); !goes) {
            return failed(goes.reason());
        }
    }
    // A link moved is made anew, never compared; in its own folder the twin found could be the
    // file itself.
    if (skipIdentical && folder.exists() && !(move && link) && !inItsFolder) {
        const Result<std::optional<std::string>> twin = identicalTwinName(ref, folder, own, move);
        if (!twin) {
            return failed(twin.reason());
        }
        if (twin.value()) {
            return placement(PlacementStep::SkipIdentical, *twin.value());
        }
    }
    bool likeTaken = false;
    const Result<std::string> name = like ? giveNameLike(folder, folderPath, *like, own, likeTaken)
                                          : giveFreeName(folder, folderPath, own);
    if (!name) {
        return failed(name.reason());
    }
    if (inItsFolder) {
        folder.release(parts.name);
    }
    Placement placed = placement(PlacementStep::Transfer, name.value());
    placed.likeTaken = likeTaken;
    return placed;
}

} // namespace brelk
