#include "platform/transfer/file_metadata.h"

#include "platform/transfer/file_system_traits.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

mode_t readUmask() {
    // /proc tells without changing anything; umask() itself can only be read by setting it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string xattrValue(int fd, const char* name) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            return {};
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {
            return {};
        }
    }
}

// The permission bits that give the owning group no more than it has: with an access ACL the
// group bits of the mode are the ACL's mask, which may grant more than the group's own entry.
mode_t withoutAclMask(mode_t mode, const std::string& acl) {
    // Linux's ACL xattr: a 4-byte version, then entries of tag (2), perm (2) and id (4), all
    // little-endian.
    constexpr std::uint16_t kGroupObject = 0x04;
    constexpr std::uint16_t kMask = 0x10;
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) |
                                          (static_cast<unsigned char>(acl[at + 1]) << 8));
    };
    int group = -1;
    int mask = -1;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const std::uint16_t tag = word(at);
        const std::uint16_t perm = word(at + 2) & 7u;
        if (tag == kGroupObject) {
            group = perm;
        } else if (tag == kMask) {
            mask = perm;
        }
    }
    if (group < 0 || mask < 0) {
        return mode;
    }
    const auto effective = static_cast<mode_t>(group & mask);
    return static_cast<mode_t>((mode & ~static_cast<mode_t>(S_IRWXG)) | (effective << 3));
}

// The source's permission bits, as far as they are true: a file system that keeps no modes
// shows made-up ones, which are then treated as a new file's (less the umask).
mode_t sourceMode(int source, const struct stat& info, const FileSystemTraits& traits,
                  mode_t keep) {
    if (!traits.keepsModes) {
        return info.st_mode & 0777 & ~processUmask();
    }
    const std::string acl = xattrValue(source, kAccessAcl);
    const mode_t mode = info.st_mode & keep;
    return acl.empty() ? mode : withoutAclMask(mode, acl);
}

void keepTimes(const struct stat& info, int target) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
}

// A source whose modes are made up has no ACLs worth keeping either.
void keepExtendedAttributes(int source, int target, bool withAcls) {
    std::vector<char> names(4096);
    ssize_t length = 0;
    for (;;) {
        length = ::flistxattr(source, names.data(), names.size());
        if (length >= 0) {
            break;
        }
        if (errno != ERANGE) {
            return;
        }
        const ssize_t needed = ::flistxattr(source, nullptr, 0);
        if (needed < 0) {
            return;
        }
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (!withAcls && std::strncmp(name, "system.posix_acl_", 17) == 0) {
            continue;
        }
        const std::string value = xattrValue(source, name);
        // Refused names (ENOTSUP on FAT, EPERM for trusted.* as a user) are simply not kept.
        ::fsetxattr(target, name, value.data(), value.size(), 0);
    }
}

} // namespace

mode_t processUmask() {
    static const mode_t mask = readUmask();
    return mask;
}

void keepCopyMetadata(int source, const struct stat& info, const FileSystemTraits& sourceTraits,
                      int target) {
    ::fchmod(target, sourceMode(source, info, sourceTraits, 0777) & ~processUmask());
    keepTimes(info, target);
}

void keepMoveMetadata(int source, const struct stat& info, const FileSystemTraits& sourceTraits,
                      int target) {
    // The owner first: a change of owner clears set-id bits, which are then set again only if
    // both owner and group were kept, as mv does.
    ::fchown(target, ::geteuid() == 0 ? info.st_uid : static_cast<uid_t>(-1), info.st_gid);
    struct stat now {};
    const bool ownersKept =
        ::fstat(target, &now) == 0 && now.st_uid == info.st_uid && now.st_gid == info.st_gid;
    ::fchmod(target, sourceMode(source, info, sourceTraits, ownersKept ? 07777 : 01777));
    // Setting the ACL also gives the mode's group bits the ACL's mask again.
    keepExtendedAttributes(source, target, sourceTraits.keepsModes);
    keepTimes(info, target);
}

} // namespace brelk
