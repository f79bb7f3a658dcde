// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/file_metadata.h"

#include "platform/transfer/file_system_traits.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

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

// The attribute's value, empty where it has none; nothing, with errno, where it can't be read.
// Most values (an ACL of a few entries) fit the first buffer: one call, not a call for the size
// and another for the value.
std::optional<std::string> xattrValue(int fd, const char* name) {
    std::string value(256, '\0');
    for (;;) {
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno == ENODATA || errno == ENOTSUP) {
            return std::string(); // none, or a disk that holds none
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        // Never an empty buffer, which would ask for the size again instead of the value.
        value.resize(static_cast<std::size_t>(size) + 1);
    }
}

// The names of the file's extended attributes, each ended by a zero byte; nothing, with errno,
// where they can't be listed (a disk that holds none lists none: ENOTSUP is no loss).
std::optional<std::string> xattrNames(int fd) {
    std::string names(1024, '\0');
    for (;;) {
        const ssize_t length = ::flistxattr(fd, names.data(), names.size());
        if (length >= 0) {
            names.resize(static_cast<std::size_t>(length));
            return names;
        }
        if (errno == ENOTSUP) {
            return std::string();
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
        const ssize_t needed = ::flistxattr(fd, nullptr, 0);
        if (needed < 0) {
            return std::nullopt;
        }
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
}

bool listsName(const std::string& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        if (std::strcmp(names.c_str() + at, name) == 0) {
            return true;
        }
    }
    return false;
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
// shows made-up ones, which are then treated as a new file's (less the umask). `acl` is the
// source's access ACL, empty for none.
mode_t sourceMode(const struct stat& info, const FileSystemTraits& traits, mode_t keep,
                  const std::string& acl) {
    if (!traits.keepsModes) {
        return info.st_mode & 0777 & ~processUmask();
    }
    const mode_t mode = info.st_mode & keep;
    return acl.empty() ? mode : withoutAclMask(mode, acl);
}

void keepTimes(const struct stat& info, int target, MetadataLoss& lost) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target, times) != 0) {
        lost.add(MetadataLoss::Times, errno);
    }
}

// A refusal that says the disk holds no permission bits at all (FUSE drivers without chmod,
// the kernel's FAT for bits it can't show).
bool holdsNoModes(int error) {
    return error == ENOSYS || error == ENOTSUP || error == EPERM;
}

// Copies the attributes `names` lists; `acl` is the access ACL's value, already read. A source
// whose modes are made up has no ACLs worth keeping either.
void keepExtendedAttributes(int source, int target, const std::string& names,
                            const std::string& acl, bool withAcls, MetadataLoss& lost) {
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (!withAcls && std::strncmp(name, "system.posix_acl_", 17) == 0) {
            continue;
        }
        const std::optional<std::string> value =
            std::strcmp(name, kAccessAcl) == 0 ? acl : xattrValue(source, name);
        // An attribute refused (ENOTSUP on FAT, EPERM for security.* as a user) or unread is
        // not kept, and said so; the rest still are.
        if (!value) {
            lost.add(MetadataLoss::Attributes, errno);
        } else if (::fsetxattr(target, name, value->data(), value->size(), 0) != 0) {
            lost.add(MetadataLoss::Attributes, errno);
        }
    }
}

} // namespace

mode_t processUmask() {
    static const mode_t mask = readUmask();
    return mask;
}

MetadataLoss keepCopyMetadata(int source, const struct stat& info,
                              const FileSystemTraits& sourceTraits, int target) {
    MetadataLoss lost;
    // An ACL that can't be read leaves the copy with the mode's own bits, which may grant the
    // group more than the ACL did: the copy is then kept to its owner.
    const std::optional<std::string> acl =
        sourceTraits.keepsModes ? xattrValue(source, kAccessAcl) : std::string();
    const mode_t mode = acl ? sourceMode(info, sourceTraits, 0777, *acl)
                            : static_cast<mode_t>(info.st_mode & S_IRWXU);
    if (::fchmod(target, mode & ~processUmask()) != 0 && !holdsNoModes(errno)) {
        lost.add(MetadataLoss::Permissions, errno);
    }
    keepTimes(info, target, lost);
    return lost;
}

MetadataLoss keepMoveMetadata(int source, const struct stat& info,
                              const FileSystemTraits& sourceTraits, int target) {
    MetadataLoss lost;
    // A source whose owner and modes are made up by its driver (FAT, exFAT) has none to lose.
    const bool realModes = sourceTraits.keepsModes;
    // The owner first: a change of owner clears set-id bits, which are then set again only if
    // both owner and group were kept, as mv does.
    const bool root = ::geteuid() == 0;
    if (::fchown(target, root ? info.st_uid : static_cast<uid_t>(-1), info.st_gid) != 0 &&
        realModes && (root || (errno != EPERM && errno != EINVAL))) {
        lost.add(MetadataLoss::Owner, errno);
    }
    struct stat now {};
    const bool ownersKept =
        ::fstat(target, &now) == 0 && now.st_uid == info.st_uid && now.st_gid == info.st_gid;
    if (root && realModes && !ownersKept) {
        lost.add(MetadataLoss::Owner, 0);
    }
    // One listing tells whether there is an ACL to read: most files have no attribute at all.
    const std::optional<std::string> names = xattrNames(source);
    if (!names) {
        lost.add(MetadataLoss::Attributes, errno);
    }
    std::optional<std::string> acl = std::string();
    if (names && realModes && listsName(*names, kAccessAcl)) {
        acl = xattrValue(source, kAccessAcl);
        if (!acl) {
            lost.add(MetadataLoss::Attributes, errno);
        }
    }
    // An ACL unread: the mode's group bits may grant more than it did, so the group gets none.
    const mode_t mode = acl ? sourceMode(info, sourceTraits, ownersKept ? 07777 : 01777, *acl)
                            : static_cast<mode_t>(info.st_mode & (ownersKept ? 07707 : 01707));
    if (::fchmod(target, mode) != 0 && (realModes || !holdsNoModes(errno))) {
        lost.add(MetadataLoss::Permissions, errno);
    }
    // Setting the ACL also gives the mode's group bits the ACL's mask again.
    if (names) {
        keepExtendedAttributes(source, target, *names, acl.value_or(std::string()),
                               realModes && acl.has_value(), lost);
    }
    keepTimes(info, target, lost);
    return lost;
}

} // namespace brelk
