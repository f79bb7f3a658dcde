// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/placement_engine.h"

#include "core/windows_names.h"
#include "platform/posix/cached_stat.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_file.h"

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
    if (move && folder.exists()) {
        const KeptFolder* here = sources.identity();
        if (here != nullptr && staysInItsFolder(here->info, folder.identity())) {
            Placement stays;
            stays.step = PlacementStep::Stays;
            stays.name = parts.name;
            return stays;
        }
    }
    const std::string& own = wanted.empty() ? parts.name : wanted;
    // Within one disk a move is a rename: the file's data is neither read nor written again.
    const bool link = S_ISLNK(found.linkInfo.st_mode);
    const bool rename = move && found.linkInfo.st_dev == folder.identity().st_dev;
    if (!rename && !(move && link)) {
        if (const Status fits =
                fitsOnDisk(static_cast<std::uint64_t>(found.fileInfo.st_size), folder.traits());
            !fits) {
            return failed(fits.reason());
        }
        if (const int error = readable(ref)) {
            return failed(failureFromError(error));
        }
    }
    // A link moved is made anew, never compared.
    if (skipIdentical && folder.exists() && !(move && link)) {
        const std::string name = twinSeriesName(own, folder.traits());
        struct stat first {};
        // The series begins with the name itself: where it is free there is no twin, and the
        // source is not opened.
        if (cachedStat(folder.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, first) == 0) {
            const Result<OpenedSource> opened = openSource(ref, !move);
            if (!opened) {
                return failed(opened.reason());
            }
            if (const std::optional<Twin> twin = findIdenticalTwin(
                    folder.fd(), name, opened.value().fd.get(), opened.value().info.st_size)) {
                Placement skipped;
                skipped.step = PlacementStep::SkipIdentical;
                skipped.name = twin->name;
                return skipped;
            }
        }
    }
    bool likeTaken = false;
    const Result<std::string> name = like ? giveNameLike(folder, folderPath, *like, own, likeTaken)
                                          : giveFreeName(folder, folderPath, own);
    if (!name) {
        return failed(name.reason());
    }
    Placement placed;
    placed.step = PlacementStep::Transfer;
    placed.name = name.value();
    placed.likeTaken = likeTaken;
    return placed;
}

} // namespace brelk
