// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real file systems for the tests that need a disk of a given kind: an ext4 on a loop device, a
// small tmpfs, FAT32 through fusefat, exFAT through exfat-fuse, NTFS through ntfs-3g. Each is
// made on a new folder for one case and taken down on every way out of it (a failed QVERIFY
// included): unmounted, its loop device detached, its image and its folder removed.
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brelk::testing {

// Ramfs keeps modes but no ACL and no attribute (as some network disks): where a kept file
// must not become more open than its source though its ACL can't come along.
enum class DiskKind { Ext4, Tmpfs, Fat32, ExFat, Ntfs, Ramfs };

// What a kind of disk can hold, as the drivers used here behave (measured, not documented).
struct DiskTraits {
    const char* name;
    bool caseInsensitive; // "A.TXT" is the name "a.txt"
    bool colonRefused;    // ':' can't be in a name (fusefat: EPERM, exfat-fuse: ENOENT)
    bool holdsModes;      // permission bits are stored; elsewhere they are made up
    bool holdsAcls;       // POSIX ACLs
    bool holdsUserXattrs; // user.* attributes
    bool holdsHoles;      // a sparse file stays sparse
    std::uint64_t largestFile;
};

const DiskTraits& traitsOf(DiskKind kind);

// The result of running a program: how it ended and what it printed (stdout and stderr).
struct ToolRun {
    bool started = false;
    int exitCode = -1; // -1: killed by a signal or never started
    std::string output;
    bool ok() const { return started && exitCode == 0; }
};

// The full path of a program (looked up in PATH, then in the sbin folders that root's PATH may
// lack under CTest), or empty.
std::string findTool(const std::string& name);
// Runs a program and waits for it (not for any daemon it leaves behind). Its output goes
// through a file, so that a FUSE daemon holding it open can't make the wait endless.
ToolRun runTool(const std::vector<std::string>& arguments);

class TestDisk {
public:
    // Makes a disk of `kind` and mounts it on `mountPoint` (made if missing); its image, if it
    // needs one, is a sparse file named `mountPoint` + ".img". `options` are added to the mount
    // options (ext4: e.g. "commit=1"). Check ready() (see the BRELK_MAKE_DISK macro).
    static std::unique_ptr<TestDisk> make(DiskKind kind, const std::string& mountPoint,
                                          unsigned megabytes = 64, const std::string& options = {});
    // An existing ext4 image, checked or not, mounted through a loop device of its own.
    static std::unique_ptr<TestDisk> mountExt4Image(const std::string& image,
                                                    const std::string& mountPoint, bool readOnly);
    ~TestDisk();
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;

    bool ready() const { return ready_; }
    // Not ready because root or a program is missing: the case skips instead of failing.
    bool missing() const { return missing_; }
    // Why it is not ready.
    const std::string& problem() const { return problem_; }

    DiskKind kind() const { return kind_; }
    const DiskTraits& traits() const { return traitsOf(kind_); }
    const std::string& path() const { return mountPoint_; }
    // The loop device it is on (ext4, exFAT, NTFS), else empty.
    const std::string& device() const { return device_; }
    const std::string& image() const { return image_; }

    // Takes it down now; also done by the destructor. Returns whether everything came off.
    bool takeDown();

private:
    TestDisk(DiskKind kind, std::string mountPoint)
        : kind_(kind), mountPoint_(std::move(mountPoint)) {}
    void fail(std::string problem, bool missing);
    bool makeImage(unsigned megabytes);
    bool attachLoop(bool readOnly);
    bool run(const std::vector<std::string>& arguments, const char* package);
    bool mountKernel(const char* type, const std::string& source, unsigned long flags,
                     const std::string& data);
    bool isMounted() const;

    DiskKind kind_;
    std::string mountPoint_;
    std::string image_;
    std::string device_;
    bool ownImage_ = false;
    bool madeMountPoint_ = false;
    bool mounted_ = false;
    bool ready_ = false;
    bool missing_ = false;
    std::string problem_;
};

// A byte-for-byte copy of a block device as it is on the device now, past the page cache
// (O_DIRECT, as `dd iflag=direct` reads it): what a power cut at this moment would leave.
ToolRun copyDeviceBytes(const std::string& device, const std::string& image);
// fsck.ext4 -fy on an image; true when it ended with a file system that is clean or was
// repaired (exit 0, 1 or 2).
ToolRun checkExt4Image(const std::string& image);

} // namespace brelk::testing

// Declares `name` as a std::unique_ptr<TestDisk> made by TestDisk::make(...); without root or
// without the program the disk needs, the case is skipped with a message saying which.
#define BRELK_MAKE_DISK(name, ...) BRELK_MAKE_DISK_IF(true, name, __VA_ARGS__)

// The same only where `wanted` (a case's row asks for the disk); otherwise `name` is null.
#define BRELK_MAKE_DISK_IF(wanted, name, ...)                                                      \
    const std::unique_ptr<::brelk::testing::TestDisk> name =                                       \
        (wanted) ? ::brelk::testing::TestDisk::make(__VA_ARGS__) : nullptr;                        \
    do {                                                                                           \
        if (name && !name->ready()) {                                                              \
            if (name->missing()) {                                                                 \
                QSKIP(name->problem().c_str());                                                    \
            }                                                                                      \
            QFAIL(name->problem().c_str());                                                        \
        }                                                                                          \
    } while (false)
