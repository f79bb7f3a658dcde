#include "platform/destination_folders.h"

#include "platform/open_folder.h"
#include "platform/transfer_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

// The levels the sort writes into are opened for reading, which syncfs needs; the levels above
// the base only to be passed through (O_PATH needs no read permission).
constexpr int kLevelFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::string notAFolder(const std::string& path) {
    return uiText(BRELK_TR("brelk::Folders", "«%1» существует, но это не папка"), {path});
}

std::string cannotMake(const std::string& level, int error) {
    return uiText(BRELK_TR("brelk::Folders", "Не удалось создать папку «%1»: %2"),
                  {level, reasonForError(error)});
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

// Makes (if missing) and opens the level `name` inside `above` with `flags`; `follow` allows it
// to be a link. `shown` is the path up to it, for messages.
Result<int> enterLevel(int above, const std::string& name, int flags, bool follow,
                       const std::string& shown) {
    using R = Result<int>;
    if (::mkdirat(above, name.c_str(), 0777) != 0 && errno != EEXIST) {
        return R::failure(cannotMake(shown, errno));
    }
    const int fd = ::openat(above, name.c_str(), flags | (follow ? 0 : O_NOFOLLOW));
    if (fd >= 0) {
        return R::success(fd);
    }
    const int error = errno;
    struct stat info {};
    if (::fstatat(above, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode) && !follow) {
            return R::failure(uiText(BRELK_TR("brelk::Folders",
                                              "«%1» — символическая ссылка; папки назначения не "
                                              "открываются по ссылкам, чтобы файлы не ушли в "
                                              "чужую папку"),
                                     {shown}));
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
        return Status::failure(uiText(BRELK_TR("brelk::Folders", "Не указана папка")));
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

Result<int> DestinationFolders::open(const std::string& base, const std::string& relative) {
    using R = Result<int>;
    if (!baseFd_.valid() || base != base_) {
        forget();
        if (const Status made = ensureFolder(base); !made) {
            return R::failure(made.reason());
        }
        baseFd_.reset(openFolder(base));
        if (!baseFd_.valid()) {
            return R::failure(cannotMake(base, errno));
        }
        base_ = base;
    }
    const std::vector<std::string> wanted = levelsOf(relative);
    std::size_t shared = 0;
    while (shared < wanted.size() && shared < levels_.size() &&
           levels_[shared].first == wanted[shared]) {
        ++shared;
    }
    levels_.resize(shared);
    std::string shown = base_;
    for (std::size_t i = 0; i < shared; ++i) {
        shown += wanted[i] + '/';
    }
    for (std::size_t i = shared; i < wanted.size(); ++i) {
        shown += wanted[i];
        // A level such as ".." would leave the base.
        if (wanted[i] == "." || wanted[i] == "..") {
            levels_.clear();
            return R::failure(
                uiText(BRELK_TR("brelk::Folders", "Недопустимое имя папки «%1»"), {shown}));
        }
        const int above = levels_.empty() ? baseFd_.get() : levels_.back().second.get();
        const Result<int> next = enterLevel(above, wanted[i], kLevelFlags, false, shown);
        if (!next) {
            return next;
        }
        levels_.emplace_back(wanted[i], FileDescriptor(next.value()));
        shown += '/';
    }
    return R::success(levels_.empty() ? baseFd_.get() : levels_.back().second.get());
}

void DestinationFolders::forget() {
    levels_.clear();
    baseFd_.reset();
    base_.clear();
}

} // namespace brelk
