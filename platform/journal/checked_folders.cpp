// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/checked_folders.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brelk {

namespace {

std::string parentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string lastName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool sameIdentity(const struct stat& info, const JournalLevel& level) {
    return static_cast<std::uint64_t>(info.st_dev) == level.device &&
           static_cast<std::uint64_t>(info.st_ino) == level.inode;
}

} // namespace

bool deviceMounted(std::uint64_t device) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // "36 35 98:0 /mnt1 /mnt2 ...": the third field is the device, major:minor.
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        fields >> id >> parent >> numbers;
        const std::size_t colon = numbers.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const auto major = static_cast<unsigned>(std::strtoul(numbers.c_str(), nullptr, 10));
        const auto minor =
            static_cast<unsigned>(std::strtoul(numbers.c_str() + colon + 1, nullptr, 10));
        if (makedev(major, minor) == device) {
            return true;
        }
    }
    return false;
}

CheckedFolders::CheckedFolders(const std::vector<JournalLevel>& levels) {
    for (const JournalLevel& level : levels) {
        recorded_.emplace(level.path, level);
    }
}

std::string CheckedFolders::pathOf(const KeptFolder& folder, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(folder.fd) + "/" + name;
}

Failure CheckedFolders::replacedOrAbsent(const std::string& path, const struct stat& now,
                                         const JournalLevel& recorded) const {
    // Another disk's folder where the sort's was, and the sort's disk nowhere: the card is
    // out, and what stands there is its empty mount point or the disk below.
    if (static_cast<std::uint64_t>(now.st_dev) != recorded.device &&
        !deviceMounted(recorded.device)) {
        return failureOf(FailureKind::DiskNotPresent, path);
    }
    return failureOf(FailureKind::FolderReplaced, path);
}

Result<CheckedFolders::Level*> CheckedFolders::root() {
    using R = Result<Level*>;
    auto [it, added] = folders_.try_emplace("/");
    Level& level = it->second;
    if (added) {
        level.fd.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!level.fd.valid() || ::fstat(level.fd.get(), &level.info) != 0) {
            const int error = errno;
            folders_.erase(it);
            return R::failure(failureFromError(error, "/"));
        }
        const auto recorded = recorded_.find("/");
        if (recorded != recorded_.end() && !sameIdentity(level.info, recorded->second)) {
            const Failure why = replacedOrAbsent("/", level.info, recorded->second);
            folders_.erase(it);
            return R::failure(why);
        }
    }
    return R::success(&level);
}

Result<CheckedFolders::Level*> CheckedFolders::step(Level& above, const std::string& path,
                                                    Missing missing) {
    using R = Result<Level*>;
    if (const auto kept = folders_.find(path); kept != folders_.end()) {
        return R::success(&kept->second);
    }
    const std::string name = lastName(path);
    if (name == "." || name == "..") {
        return R::failure(failureOf(FailureKind::InvalidFolderName, path));
    }
    const auto recorded = recorded_.find(path);
    const bool wasLink = recorded != recorded_.end() && recorded->second.link;
    Level level;
    if (above.fd.valid()) {
        // A level recorded as a link is the user's own path: followed, and what it leads to
        // must be the folder it led to then.
        level.fd.reset(::openat(above.fd.get(), name.c_str(),
                                O_PATH | O_DIRECTORY | O_CLOEXEC | (wasLink ? 0 : O_NOFOLLOW)));
    } else {
        errno = ENOENT; // below a level still to be made
    }
    if (!level.fd.valid()) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) {
            return R::failure(failureOf(FailureKind::FolderReplaced, path));
        }
        if (error != ENOENT || missing == Missing::Fail) {
            return R::failure(failureFromError(error, path));
        }
        // Made anew only on the disk it was on, from the level above: a disk not plugged in
        // leaves its mount point bare, and nothing may be made there.
        if (recorded != recorded_.end() &&
            recorded->second.device != static_cast<std::uint64_t>(above.info.st_dev)) {
            return R::failure(failureOf(FailureKind::DiskNotPresent, path));
        }
        if (missing == Missing::Plan) {
            level.info = above.info;
            level.made = true;
            auto [it, added] = folders_.emplace(path, std::move(level));
            return R::success(&it->second);
        }
        if (::mkdirat(above.fd.get(), name.c_str(), 0777) != 0) {
            // EEXIST: someone made it meanwhile; it is not the undo's own new folder.
            return R::failure(errno == EEXIST
                                  ? failureOf(FailureKind::FolderReplaced, path)
                                  : failureFromError(errno, path, FailureStep::MakingFolder));
        }
        level.fd.reset(
            ::openat(above.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!level.fd.valid() || ::fstat(level.fd.get(), &level.info) != 0) {
            return R::failure(failureFromError(errno, path, FailureStep::MakingFolder));
        }
        level.made = true;
    } else {
        if (::fstat(level.fd.get(), &level.info) != 0) {
            return R::failure(failureFromError(errno, path));
        }
        // A level the undo made holds only what it makes there itself; a level of the journal
        // must be the folder it was during the sort.
        if (above.made) {
            return R::failure(failureOf(FailureKind::FolderReplaced, path));
        }
        if (recorded != recorded_.end() && !sameIdentity(level.info, recorded->second)) {
            return R::failure(replacedOrAbsent(path, level.info, recorded->second));
        }
    }
    auto [it, added] = folders_.emplace(path, std::move(level));
    return R::success(&it->second);
}

Result<KeptFolder> CheckedFolders::open(const std::string& given, std::uint64_t device,
                                        Missing missing) {
    using R = Result<KeptFolder>;
    const std::string path = trimmed(given);
    if (path.empty() || path[0] != '/') {
        return R::failure(failureOf(FailureKind::NotFound, given));
    }
    // From the deepest level open already, down.
    std::vector<std::string> below;
    std::string at = path;
    while (at != "/" && folders_.count(at) == 0) {
        below.push_back(at);
        at = parentPath(at);
    }
    Result<Level*> level = at == "/" ? root() : Result<Level*>::success(&folders_.at(at));
    for (auto next = below.rbegin(); level && next != below.rend(); ++next) {
        level = step(*level.value(), *next, missing);
    }
    if (!level) {
        return R::failure(level.reason());
    }
    Level& found = *level.value();
    if (device != 0 && static_cast<std::uint64_t>(found.info.st_dev) != device) {
        return R::failure(!deviceMounted(device) ? failureOf(FailureKind::DiskNotPresent, path)
                                                 : failureOf(FailureKind::FolderReplaced, path));
    }
    KeptFolder kept;
    if (!found.fd.valid()) {
        return R::success(kept); // a folder a plan would make
    }
    if (!found.readable) {
        // Reopened through itself: the same folder, now with the access its writes need.
        FileDescriptor readable(::openat(found.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!readable.valid()) {
            return R::failure(failureFromError(errno, path));
        }
        found.fd = std::move(readable);
        found.kept.fd = found.fd.get();
        if (const int error = identifyFolder(found.kept); error != 0) {
            return R::failure(failureFromError(error, path));
        }
        found.readable = true;
    }
    return R::success(found.kept);
}

} // namespace brelk
