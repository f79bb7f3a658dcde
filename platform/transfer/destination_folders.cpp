// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/destination_folders.h"

#include "platform/posix/file_identity.h"
#include "platform/posix/open_file_limit.h"
#include "platform/posix/open_folder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

// The levels the sort writes into are opened for reading, which syncfs needs; the levels above
// the base only to be passed through (O_PATH needs no read permission).
constexpr int kLevelFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

Failure notAFolder(const std::string& path) {
    return failureOf(FailureKind::NotAFolder, path, FailureStep::MakingFolder);
}

Failure cannotMake(const std::string& level, int error) {
    return failureFromError(error, level, FailureStep::MakingFolder);
}

std::vector<std::string> levelsOf(const std::string& path) {
    std::vector<std::string> levels;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Repeated and trailing slashes add no level.
        if (end > start) {
            levels.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return levels;
}

// Makes (if missing, and if `make`) and opens the level `name` inside `above` with `flags`;
// `follow` allows it to be a link. `shown` is the path up to it, for messages. A level missing
// and not made fails as NotFound. `made`, when given, tells whether this call made it.
Result<int> enterLevel(int above, const std::string& name, int flags, bool follow,
                       const std::string& shown, bool make = true, bool* made = nullptr) {
    using R = Result<int>;
    const bool madeNow = make && ::mkdirat(above, name.c_str(), 0777) == 0;
    if (make && !madeNow && errno != EEXIST) {
        return R::failure(cannotMake(shown, errno));
    }
    if (made != nullptr) {
        *made = madeNow;
    }
    const int fd = ::openat(above, name.c_str(), flags | (follow ? 0 : O_NOFOLLOW));
    if (fd >= 0) {
        return R::success(fd);
    }
    const int error = errno;
    struct stat info {};
    if (::fstatat(above, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode) && !follow) {
            // Files must not go into someone else's folder through it.
            return R::failure(
                failureOf(FailureKind::LinkBelowBase, shown, FailureStep::MakingFolder));
        }
        // A file, or a link to nothing or to a file, stands where the folder should be.
        if (error == ENOENT || error == ENOTDIR || !S_ISDIR(info.st_mode)) {
            return R::failure(notAFolder(shown));
        }
    }
    return R::failure(error == ENOTDIR ? notAFolder(shown) : cannotMake(shown, error));
}

} // namespace

Status ensureFolder(const std::string& path) {
    if (path.empty()) {
        return Status::failure(failureOf(FailureKind::NoFolderGiven));
    }
    // Usually the folder is there already: one stat answers.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? succeeded() : Status::failure(notAFolder(path));
    }
    // ENOTDIR: some level is a file; the walk below names it. ENAMETOOLONG: the walk below
    // never passes more than one name.
    if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) {
        return Status::failure(cannotMake(path, errno));
    }
    FileDescriptor above(::open(path.front() == '/' ? "/" : ".", kPassFlags));
    if (!above.valid()) {
        return Status::failure(cannotMake(path, errno));
    }
    std::string shown = path.front() == '/' ? "/" : "";
    for (const std::string& name : levelsOf(path)) {
        shown += name;
        const Result<int> next = enterLevel(above.get(), name, kPassFlags, true, shown);
        if (!next) {
            return Status::failure(next.reason());
        }
        above.reset(next.value());
        shown += '/';
    }
    return succeeded();
}

Status DestinationFolders::openBase(const std::string& base) {
    if (baseLevel_.fd.valid() && base == base_) {
        if (baseLevel_.checked == epoch_ || folderIsAt(baseLevel_.identity, base_)) {
            baseLevel_.checked = epoch_;
            return succeeded();
        }
    }
    forget();
    if (const Status made = ensureFolder(base); !made) {
        return made;
    }
    baseLevel_.fd.reset(openFolder(base));
    baseLevel_.identity.fd = baseLevel_.fd.get();
    const int error = baseLevel_.fd.valid() ? identifyFolder(baseLevel_.identity) : errno;
    if (error != 0) {
        forget();
        return Status::failure(cannotMake(base, error));
    }
    base_ = base;
    baseLevel_.checked = epoch_;
    return succeeded();
}

DestinationFolders::Level* DestinationFolders::keptLevel(const std::string& key) {
    const auto found = levels_.find(key);
    if (found == levels_.end()) {
        return nullptr;
    }
    Level& level = found->second;
    if (level.checked == epoch_) {
        return &level;
    }
    // Looked up from the base, which was checked first: a rename of any level between shows.
    struct stat now {};
    const std::string path = key.substr(0, key.size() - 1);
    if (::fstatat(baseLevel_.fd.get(), path.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(now, level.identity.info)) {
        level.checked = epoch_;
        return &level;
    }
    // The path leads elsewhere or nowhere: it and the levels below it are opened afresh.
    for (auto it = found; it != levels_.end() && it->first.compare(0, key.size(), key) == 0;) {
        it = levels_.erase(it);
    }
    return nullptr;
}

Result<KeptFolder> DestinationFolders::open(const std::string& base, const std::string& relative) {
    using R = Result<KeptFolder>;
    if (const Status opened = openBase(base); !opened) {
        return R::failure(opened.reason());
    }
    const std::vector<std::string> wanted = levelsOf(relative);
    std::vector<std::string> keys;
    keys.reserve(wanted.size());
    for (const std::string& level : wanted) {
        keys.push_back((keys.empty() ? std::string() : keys.back()) + level + '/');
    }
    // The deepest level kept open; those below it are made and entered from there.
    std::size_t known = wanted.size();
    Level* above = &baseLevel_;
    for (; known > 0; --known) {
        if (Level* kept = keptLevel(keys[known - 1])) {
            above = kept;
            break;
        }
    }
    above->used = ++clock_;
    for (std::size_t i = known; i < wanted.size(); ++i) {
        const std::string shown = base_ + keys[i].substr(0, keys[i].size() - 1);
        // A level such as ".." would leave the base.
        if (wanted[i] == "." || wanted[i] == "..") {
            return R::failure(
                failureOf(FailureKind::InvalidFolderName, shown, FailureStep::MakingFolder));
        }
        bool made = false;
        const Result<int> next =
            enterLevel(above->fd.get(), wanted[i], kLevelFlags, false, shown, true, &made);
        if (!next) {
            return R::failure(next.reason());
        }
        FileDescriptor fd(next.value());
        KeptFolder identity;
        identity.fd = fd.get();
        if (const int error = identifyFolder(identity)) {
            return R::failure(cannotMake(shown, error));
        }
        if (made) {
            made_.push_back({shown, static_cast<std::uint64_t>(identity.info.st_dev),
                             static_cast<std::uint64_t>(identity.info.st_ino)});
        }
        above = &keep(keys[i], std::move(fd), identity);
    }
    return R::success(above->identity);
}

Result<FoundFolder> findDestination(const std::string& base, const std::string& relative) {
    using R = Result<FoundFolder>;
    FoundFolder found;
    // The base is followed if it is a link, as ensureFolder does; a missing one is made with
    // every missing level above it, so its nearest existing parent holds the disk.
    std::string existing = base;
    while (existing.size() > 1 && existing.back() == '/') {
        existing.pop_back();
    }
    struct stat info {};
    while (::stat(existing.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return R::failure(errno == ENOTDIR ? notAFolder(existing)
                                               : cannotMake(existing, errno));
        }
        found.firstMissing = existing;
        const std::size_t slash = existing.rfind('/');
        existing = slash == 0 ? "/" : slash == std::string::npos ? "." : existing.substr(0, slash);
    }
    if (!S_ISDIR(info.st_mode)) {
        return R::failure(notAFolder(existing));
    }
    found.deepest.reset(::open(existing.c_str(), kLevelFlags));
    if (!found.deepest.valid()) {
        return R::failure(cannotMake(existing, errno));
    }
    std::string shown = base;
    for (const std::string& level : levelsOf(relative)) {
        shown += level;
        if (level == "." || level == "..") {
            return R::failure(
                failureOf(FailureKind::InvalidFolderName, shown, FailureStep::MakingFolder));
        }
        if (found.firstMissing.empty()) {
            const Result<int> next =
                enterLevel(found.deepest.get(), level, kLevelFlags, false, shown, false);
            if (next) {
                found.deepest.reset(next.value());
            } else if (next.reason().kind == FailureKind::NotFound) {
                found.firstMissing = shown;
            } else {
                return R::failure(next.reason());
            }
        }
        shown += '/';
    }
    found.exists = found.firstMissing.empty();
    return R::success(std::move(found));
}

DestinationFolders::Level& DestinationFolders::keep(const std::string& key, FileDescriptor fd,
                                                    const KeptFolder& identity) {
    // Under a low limit on open files, a quarter of the budget: the copies need the rest.
    const std::size_t kept = std::min(kKeptFolders, std::max<std::size_t>(4, openFileBudget() / 4));
    while (!levels_.empty() && levels_.size() >= kept) {
        const auto oldest =
            std::min_element(levels_.begin(), levels_.end(), [](const auto& a, const auto& b) {
                return a.second.used < b.second.used;
            });
        levels_.erase(oldest);
    }
    Level& level = levels_[key];
    level = Level{std::move(fd), identity, ++clock_, epoch_};
    return level;
}

void DestinationFolders::forget() {
    levels_.clear();
    baseLevel_ = Level();
    base_.clear();
}

} // namespace brelk
