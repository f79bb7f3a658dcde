// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/file_system_traits.h"

#include "platform/posix/file_descriptor.h"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace brelk {

namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kFuseMagic = 0x65735546;
constexpr std::uint64_t kFat32MaxFileSize = 0xFFFFFFFFu;

FileSystemTraits fat32() {
    return {true, false, kFat32MaxFileSize, false};
}

// The type /proc/self/mountinfo gives for the mount of `device` ("fuse.fusefat", "fuseblk"),
// empty when it can't be found.
std::string mountType(dev_t device) {
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string mountId;
        std::string parentId;
        std::string deviceId;
        fields >> mountId >> parentId >> deviceId;
        if (deviceId != id) {
            continue;
        }
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) {
            return {};
        }
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

// Whether the folder's file system finds a name under another letter case: exFAT and FAT do,
// and their FUSE drivers don't say which file system they serve.
bool ignoresCase(int folderFd) {
    // A name of this process and call: the kernel keeps a FUSE disk's "no such name" for a
    // while, and an earlier probe's would hide this one under the other case.
    static std::atomic<unsigned> probes{0};
    const std::string number = std::to_string(::getpid()) + "-" + std::to_string(probes++);
    const std::string probeName = ".brelk-case-probe-" + number;
    const std::string probeUpper = ".BRELK-CASE-PROBE-" + number;
    struct stat found {};
    // A file of that name already there would say nothing.
    if (::fstatat(folderFd, probeUpper.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        return false;
    }
    FileDescriptor probe(::openat(folderFd, probeName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!probe.valid()) {
        return false;
    }
    // Found under the other case, it is the probe: exfat-fuse (libfuse's path interface) gives
    // each name it is asked for an inode number of its own, so the numbers can't be compared.
    const bool same = ::fstatat(folderFd, probeUpper.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    ::unlinkat(folderFd, probeName.c_str(), 0);
    return same;
}

FileSystemTraits examine(int folderFd, dev_t device) {
    struct statfs info {};
    if (::fstatfs(folderFd, &info) != 0) {
        return {};
    }
    switch (static_cast<long>(info.f_type)) {
    case kMsdosMagic:
        return fat32();
    case kExfatMagic:
        return {true, false, FileSystemTraits{}.maxFileSize, false};
    case kNtfsMagic:
    case kNtfs3Magic:
        return {false, false, FileSystemTraits{}.maxFileSize};
    case kFuseMagic:
        break;
    default:
        return {};
    }
    const std::string type = mountType(device);
    if (type == "fuse.fusefat" || type == "fuse.vfat") {
        return fat32();
    }
    if (type.find("exfat") != std::string::npos) {
        return {true, false, FileSystemTraits{}.maxFileSize, false};
    }
    if (type.find("ntfs") != std::string::npos) {
        return {false, false, FileSystemTraits{}.maxFileSize};
    }
    if (type == "fuseblk") {
        // A block device behind FUSE is nearly always NTFS (ntfs-3g) or exFAT (exfat-fuse):
        // neither keeps modes, and exFAT ignores case where NTFS doesn't. ntfs-3g's inode
        // numbers are its MFT's; exfat-fuse's are handed out per look-up.
        const bool exfat = ignoresCase(folderFd);
        return {exfat, false, FileSystemTraits{}.maxFileSize, !exfat};
    }
    return {};
}

} // namespace

FileSystemTraits fileSystemTraits(int folderFd) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) {
        return {};
    }
    return examine(folderFd, folder.st_dev);
}

} // namespace brelk
