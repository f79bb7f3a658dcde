// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_plan.h"

#include "commands/row_dates.h"

#include "core/card_clutter.h"
#include "core/case_fold.h"
#include "core/utf8.h"
#include "core/windows_names.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

// A name as a disk that ignores letter case compares it.
std::string folded(const std::string& name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        appendUtf8(out, foldCase(decodeUtf8(name, pos)));
    }
    return out;
}

// One destination folder as the plan goes: what stands there now, and the names earlier rows
// would give there.
struct FolderState {
    FileDescriptor fd; // the folder, or the level its first missing one would be made in
    bool exists = false;
    FileSystemTraits traits;
    std::set<std::string> given; // folded on a disk with Windows names, which ignores case
    std::uint64_t used = 0;      // when a row last went there
};

// The plan's folders. Those used last stay open, as many as the descriptors allow (a sort by
// day may name thousands of folders); another is looked up again when a row goes there.
struct PlanFolders {
    std::map<std::string, FolderState> states;
    std::size_t open = 0;
    std::uint64_t clock = 0;
    const std::size_t mostOpen =
        std::min<std::size_t>(256, std::max<std::size_t>(1, openFileBudget() / 4));

    void closeLeastRecent() {
        FolderState* oldest = nullptr;
        for (auto& [path, state] : states) {
            if (state.fd.valid() && (oldest == nullptr || state.used < oldest->used)) {
                oldest = &state;
            }
        }
        if (oldest != nullptr) {
            oldest->fd.reset();
            --open;
        }
    }
};

// The folder's state, looked up once per plan, and again only to open it again.
Result<FolderState*> folderState(PlanFolders& folders, std::map<std::string, PlannedFolder>& shown,
                                 const std::string& base, const std::string& path) {
    using R = Result<FolderState*>;
    const auto known = folders.states.find(path);
    if (known != folders.states.end() && known->second.fd.valid()) {
        known->second.used = ++folders.clock;
        return R::success(&known->second);
    }
    const bool below = path.compare(0, base.size(), base) == 0;
    Result<FoundFolder> found =
        below ? findDestination(base, path.substr(base.size())) : findDestination(path, {});
    if (!found) {
        return R::failure(found.reason());
    }
    if (folders.open >= folders.mostOpen) {
        folders.closeLeastRecent();
    }
    ++folders.open;
    if (known != folders.states.end()) {
        known->second.fd = std::move(found.value().deepest);
        known->second.used = ++folders.clock;
        return R::success(&known->second);
    }
    FolderState state;
    state.exists = found.value().exists;
    state.fd = std::move(found.value().deepest);
    state.traits = fileSystemTraits(state.fd.get());
    state.used = ++folders.clock;
    PlannedFolder& planned = shown[path];
    planned.path = path;
    planned.made = !state.exists;
    planned.firstMade = found.value().firstMissing;
    return R::success(&folders.states.emplace(path, std::move(state)).first->second);
}

// Plans one row whose folder is known.
void planRow(PlannedRow& planned, FolderState& folder, const SortChoices& choices) {
    const PathParts parts = splitPath(planned.source);
    if (planned.source.empty()) {
        planned.failure = failureOf(FailureKind::NoFileGiven);
        return;
    }
    const FileDescriptor sourceFolder(::open(parts.folder.c_str(), O_PATH | O_CLOEXEC));
    if (!sourceFolder.valid()) {
        planned.failure = failureFromError(errno);
        return;
    }
    const bool move = choices.mode == TransferMode::Move;
    struct stat linkInfo {};
    const bool link =
        ::fstatat(sourceFolder.get(), parts.name.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(linkInfo.st_mode);
    // A move within one disk takes a link as a link; everything else opens the file.
    Result<OpenedSource> opened = openSource({sourceFolder.get(), parts.name}, !move);
    if (!opened && !(move && link)) {
        planned.failure = opened.reason();
        return;
    }
    const int folderFd = folder.fd.get();
    if (move && folder.exists) {
        struct stat here {};
        struct stat there {};
        if (::fstat(sourceFolder.get(), &here) == 0 && ::fstat(folderFd, &there) == 0 &&
            sameFile(here, there)) {
            planned.step = PlannedStep::Stays;
            planned.name = parts.name;
            return;
        }
    }
    if (opened &&
        static_cast<std::uint64_t>(opened.value().info.st_size) > folder.traits.maxFileSize) {
        planned.failure = failureOf(FailureKind::TooLargeForDisk);
        return;
    }
    if (choices.skipIdentical && folder.exists && opened) {
        const std::string name =
            folder.traits.windowsNames ? windowsSafeName(parts.name) : parts.name;
        if (const std::optional<Twin> twin = findIdenticalTwin(
                folderFd, name, opened.value().fd.get(), opened.value().info.st_size)) {
            planned.step = PlannedStep::SkipIdentical;
            planned.name = twin->name;
            return;
        }
    }
    const long maxName = ::fpathconf(folderFd, _PC_NAME_MAX);
    // Taken: a name on the disk (the disk itself answers for its letter case) or one an
    // earlier row would give in this folder.
    const auto place = [&](const std::string& candidate) {
        if (maxName > 0 && candidate.size() > static_cast<std::size_t>(maxName)) {
            return ENAMETOOLONG;
        }
        const std::string key = folder.traits.windowsNames ? folded(candidate) : candidate;
        if (folder.given.count(key) != 0) {
            return EEXIST;
        }
        struct stat info {};
        if (folder.exists &&
            ::fstatat(folderFd, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return EEXIST;
        }
        return 0;
    };
    const Result<std::string> name =
        placeUnderFreeName(folderFd, planned.folder, parts.name, folder.traits, place);
    if (!name) {
        planned.failure = name.reason();
        return;
    }
    planned.name = name.value();
    planned.step = PlannedStep::Transfer;
    folder.given.insert(folder.traits.windowsNames ? folded(planned.name) : planned.name);
}

} // namespace

SortPlan planSort(const ResultsList& list, int total, const std::string& base,
                  const DateSettings& dates, const SortChoices& choices, DateReaders* readers,
                  const std::function<bool()>& keepGoing) {
    SortPlan plan;
    RowDates rowDates(list, total, readers);
    PlanFolders folders;
    std::map<std::string, PlannedFolder> shown;
    for (int row = 1; row < total; ++row) {
        PlannedRow planned;
        planned.row = row;
        planned.source = list.cell(ResultsList::Path, row);
        if (choices.skipClutter && isCardClutter(planned.source)) {
            planned.step = PlannedStep::SkipClutter;
            plan.rows.push_back(std::move(planned));
            plan.completed = row == total - 1;
            continue;
        }
        std::optional<CivilDate> taken;
        std::optional<TakenDate> read;
        if (choices.rule == SortRule::DateTaken) {
            read = rowDates.take(row, [&keepGoing] { return !keepGoing || keepGoing(); });
            if (!read) {
                break;
            }
            planned.taken = read->outcome;
            if (read->dated()) {
                taken = read->date;
            }
        }
        planned.dateSource = dateSourceOf(choices.rule, read);
        const DateLevels levels{choices.month, choices.day, choices.layout};
        const Result<std::string> folder =
            destinationFolder(base, list, row, choices.rule, levels, dates, taken);
        if (!folder) {
            // The sort ends at this row.
            planned.failure = folder.reason();
            plan.rows.push_back(std::move(planned));
            break;
        }
        planned.folder = folder.value();
        const Result<FolderState*> state = folderState(folders, shown, base, planned.folder);
        if (!state) {
            planned.failure = state.reason();
        } else {
            planRow(planned, *state.value(), choices);
            if (planned.step == PlannedStep::Transfer) {
                ++shown[planned.folder].files;
            }
        }
        plan.rows.push_back(std::move(planned));
        if (row == total - 1) {
            plan.completed = true;
        }
    }
    plan.completed = plan.completed || total <= 1;
    for (auto& [path, folder] : shown) {
        plan.folders.push_back(std::move(folder));
    }
    return plan;
}

PlanCounts planCounts(const std::vector<PlannedRow>& rows) {
    PlanCounts counts;
    for (const PlannedRow& row : rows) {
        switch (row.step) {
        case PlannedStep::Transfer:
            ++counts.transferred;
            break;
        case PlannedStep::SkipIdentical:
            ++counts.identical;
            break;
        case PlannedStep::Stays:
            ++counts.stay;
            break;
        case PlannedStep::Fails:
            ++counts.fail;
            break;
        case PlannedStep::SkipClutter:
            ++counts.clutter;
            break;
        }
    }
    return counts;
}

} // namespace brelk
