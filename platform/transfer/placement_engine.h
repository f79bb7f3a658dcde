// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "core/result.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/folder_view.h"
#include "platform/transfer/source_folders.h"
#include "platform/transfer/transfer_observer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// The rules by which a sort places one file, shared by the transfer (which writes) and the
// preview (which runs decidePlacement() over a read-only folder view), so that the preview
// can't say other than the sort does.

// A move into the folder that holds the file already (also reached through another path: a
// bind mount, a link): the file stays where it is.
bool staysInItsFolder(const struct stat& sourceFolder, const struct stat& destination);
// Whether a file named `own`, moved into the folder that holds it and asked for `wanted`
// (empty: its own name), keeps its name: it is `wanted` as the disk writes it, or one of its
// "(n)" names, as an earlier sort by the same template gave it.
bool keepsItsName(const std::string& own, const std::string& wanted,
                  const FileSystemTraits& traits);
// A file of `bytes` the destination disk can hold (FAT: under 4 GiB); else TooLargeForDisk.
Status fitsOnDisk(std::uint64_t bytes, const FileSystemTraits& traits);
// The name whose "(n)" series is searched for an identical twin: the name the file would get
// there before any number.
std::string twinSeriesName(const std::string& name, const FileSystemTraits& traits);

// A source as the sort looks it up, from its name's attributes alone: `linkInfo` is the name
// itself, `fileInfo` what it leads to. A copy follows a link to its file; a move takes a link
// as a link, but it must lead to a file. Anything but a file fails (NotRegularFile).
struct LookedUpSource {
    struct stat linkInfo {};
    struct stat fileInfo {};
};
Result<LookedUpSource> lookUpToPlace(const SourceRef& source, TransferMode mode);

// The first free name of `name`'s series in the folder, given through the view (written on a
// live one): "name (n).ext" after taken ones, shortened to the disk's limit, made safe where
// the disk wants Windows names (placeUnderFreeName()).
Result<std::string> giveFreeName(FolderView& folder, const std::string& folderPath,
                                 const std::string& name);

// A companion's name: `like`, the name its photo's makes (companionNameLike()), or where that
// is taken, as giveFreeName() gives `own`, with `likeTaken` set.
Result<std::string> giveNameLike(FolderView& folder, const std::string& folderPath,
                                 const std::string& like, const std::string& own, bool& likeTaken);

// What the sort does with one file.
enum class PlacementStep {
    Transfer,      // copied or moved under `name`
    SkipIdentical, // its identical twin stands under `name` already
    Stays,         // moved into the folder that holds it under the name asked: it keeps `name`
    Fails          // `failure` says why
};
struct Placement {
    PlacementStep step = PlacementStep::Fails;
    std::string name;
    std::optional<Failure> failure;
    bool likeTaken = false; // a companion's `like` was taken (giveNameLike())
};

// Decides for the file `source` going into `folder` (`folderPath` ends in '/'), in the sort's
// order: the source looked up (its folder through `sources`, kept from file to file), a move
// into its own folder, the disk's size limit, an identical twin (the source is read only when a
// file of its series stands there), then the first free name, given through the view. The
// source's content is opened only for a twin; everything else is what a stat shows. `wanted`
// is the name it asks for (its "(n)" series searched for twins and a free name); empty: the
// source's own. A file that stays keeps its own name; one asked for another is renamed there.
// `like`: a companion's name after its photo's, tried before the free names of `wanted`
// (giveNameLike()); in its own folder it stays only under that name.
Placement decidePlacement(SourceFolders& sources, const std::string& source,
                          const std::string& folderPath, FolderView& folder, TransferMode mode,
                          bool skipIdentical, const std::string& wanted = {},
                          const std::optional<std::string>& like = std::nullopt);

} // namespace brelk
