#include "platform/file_transfer.h"

#include "platform/transfer_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

Status notAFolder(const std::string& path) {
    return Status::failure("«" + path + "» существует, но это не папка");
}

Status cannotMake(const std::string& level, int error) {
    return Status::failure("Не удалось создать папку «" + level + "»: " + reasonForError(error));
}

// Makes one level inside the folder above it; one that exists already is fine if it is a
// folder (or a link to one). `level` is the path up to it, for messages.
Status makeLevel(int above, const std::string& name, const std::string& level) {
    if (::mkdirat(above, name.c_str(), 0777) == 0) {
        return succeeded();
    }
    if (errno != EEXIST) {
        return cannotMake(level, errno);
    }
    struct stat info {};
    if (::fstatat(above, name.c_str(), &info, 0) != 0 || !S_ISDIR(info.st_mode)) {
        return notAFolder(level);
    }
    return succeeded();
}

} // namespace

Status ensureFolder(const std::string& path) {
    if (path.empty()) {
        return Status::failure("Не указана папка");
    }
    // Usually the folder is there already: one stat answers.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? succeeded() : notAFolder(path);
    }
    // ENOTDIR: some level is a file; the walk below names it. ENAMETOOLONG: the walk below
    // never passes more than one name.
    if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) {
        return cannotMake(path, errno);
    }
    // Level by level, each made and opened inside the one above, so that no call sees more
    // than one name and a path longer than one system call takes still works.
    constexpr int kLevelFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int above = ::open(path.front() == '/' ? "/" : ".", kLevelFlags);
    if (above < 0) {
        return cannotMake(path, errno);
    }
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Repeated and trailing slashes add no level.
        if (end > start) {
            const std::string level = path.substr(0, end);
            const std::string name = path.substr(start, end - start);
            Status made = makeLevel(above, name, level);
            const int next = made ? ::openat(above, name.c_str(), kLevelFlags) : -1;
            const int error = errno;
            ::close(above);
            if (!made) {
                return made;
            }
            if (next < 0) {
                return error == ENOTDIR ? notAFolder(level) : cannotMake(level, error);
            }
            above = next;
        }
        start = end + 1;
    }
    ::close(above);
    return succeeded();
}

} // namespace brelk
