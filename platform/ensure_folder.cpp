#include "platform/file_transfer.h"

#include "platform/transfer_reason.h"

#include <cerrno>
#include <sys/stat.h>

namespace brelk {

namespace {

Status notAFolder(const std::string& path) {
    return Status::failure("«" + path + "» существует, но это не папка");
}

// Makes one level; one that exists already is fine if it is a folder (or a link to one).
Status makeLevel(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return succeeded();
    }
    if (errno != EEXIST) {
        return Status::failure("Не удалось создать папку «" + path + "»: " + reasonForError(errno));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return notAFolder(path);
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
    // ENOTDIR: some level is a file; the walk below names it.
    if (errno != ENOENT && errno != ENOTDIR) {
        return Status::failure("Не удалось создать папку «" + path + "»: " + reasonForError(errno));
    }
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        // Repeated and trailing slashes add no level.
        if (level.back() != '/') {
            if (Status made = makeLevel(level); !made) {
                return made;
            }
        }
        if (end == std::string::npos) {
            return succeeded();
        }
    }
}

} // namespace brelk
