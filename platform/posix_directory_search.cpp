/*
 * Lists folders through readdir and looks up single entries relative to the open folder. `open`
 * turns a path into a directory stream and hands it to a PosixListing, whose `next` gives names
 * and kinds and whose `inspect` gives dates. `next` describes a link itself, `inspect` what it
 * leads to. Listings use the search's own date converter, so the search has to outlive them.
 */
#include "platform/posix_directory_search.h"

#include "platform/file_times.h"
#include "platform/open_folder.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

EntryKind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    if (S_ISREG(mode)) {
        return EntryKind::RegularFile;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    return EntryKind::Other;
}

// Owns the stream and with it the folder's descriptor: closedir releases both. A copy would close
// the same stream twice, so copying is ruled out.
class PosixListing : public DirectoryListing {
public:
    PosixListing(DIR* dir, LocalDates& dates) : dir_(dir), dates_(dates) {}
    ~PosixListing() override { closedir(dir_); }
    PosixListing(const PosixListing&) = delete;
    PosixListing& operator=(const PosixListing&) = delete;

    bool next(DirEntry& entry) override {
        const dirent* found = readdir(dir_);
        if (found == nullptr) {
            return false;
        }
        // The name is copied because the next readdir may overwrite the record. "." and ".." are
        // passed on like other names.
        entry.name.assign(found->d_name);
        switch (found->d_type) {
        case DT_DIR:
            entry.kind = EntryKind::Folder;
            break;
        case DT_REG:
            entry.kind = EntryKind::RegularFile;
            break;
        case DT_LNK:
            entry.kind = EntryKind::Link;
            break;
        // Some file systems leave the type out of the listing, which costs one more call for the
        // entry.
        case DT_UNKNOWN: {
            struct stat info {};
            entry.kind = fstatat(dirfd(dir_), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                             ? kindOfMode(info.st_mode)
                             : EntryKind::Other;
            break;
        }
        default:
            entry.kind = EntryKind::Other;
        }
        return true;
    }

    FileFacts inspect(const DirEntry& entry) override {
        struct statx info {};
        FileFacts facts;
        // Follows links: a link to a file is listed with the times of the file it names.
        if (statx(dirfd(dir_), entry.name.c_str(), AT_STATX_SYNC_AS_STAT,
                  STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0) {
            // A dangling link or a file deleted since it was listed ends here, with the facts at
            // their defaults.
            return facts;
        }
        if (S_ISDIR(info.stx_mode)) {
            facts.kind = InspectedKind::Folder;
            return facts;
        }
        if (!S_ISREG(info.stx_mode)) {
            facts.kind = InspectedKind::Other;
            return facts;
        }
        facts.kind = InspectedKind::RegularFile;
        facts.modified = dates_.dateOf(info.stx_mtime.tv_sec);
        const std::int64_t created = creationTime(info);
        // Two times in the same second share one converted date, which saves a conversion.
        facts.created = created == info.stx_mtime.tv_sec ? facts.modified : dates_.dateOf(created);
        return facts;
    }

private:
    DIR* dir_;
    LocalDates& dates_;
};

} // namespace

std::unique_ptr<DirectoryListing> PosixDirectorySearch::open(const std::string& folderPath) {
    const int fd = openFolder(folderPath);
    if (fd < 0) {
        return nullptr;
    }
    // On success the stream takes over the descriptor; after a failure it still has to be closed
    // here.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixListing>(dir, dates_);
}

std::string PosixDirectorySearch::currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means the path did not fit, so the buffer doubles, from 4096 bytes to 8192 and on.
    // Other errors, such as a removed current folder, give ".".
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return ".";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace brelk
