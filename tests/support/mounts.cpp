// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mounts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brelk::testing {

namespace {

// Makes file systems for the tests, mounts them and takes them down, running outside programs
// where the kernel call isn't enough. TestDisk::make() checks for root and the programs, makes the
// folder, then goes through image, loop device, formatting and mount as the kind needs. Each step
// that leaves something behind notes it in a member, and takeDown() reads those notes to undo what
// was reached, in the order mount, loop device, image, folder. Errors aren't thrown: fail() stores
// the reason, and the caller gets a disk that isn't ready.
constexpr std::uint64_t kGiB = 1ull << 30;

// The programs a kind of disk needs, each with the Debian package that brings it.
struct Tool {
    const char* program;
    const char* package;
};

// make() goes through this list before it creates anything, so a missing program leads to a skip
// and not to a half-made disk. A program newly passed to run() in make() belongs here too. Tmpfs
// and ramfs need none, as the kernel mounts them without an image.
std::vector<Tool> toolsFor(DiskKind kind) {
    switch (kind) {
    case DiskKind::Ext4:
        return {{"losetup", "util-linux"}, {"mkfs.ext4", "e2fsprogs"}};
    case DiskKind::Tmpfs:
    case DiskKind::Ramfs:
        return {};
    case DiskKind::Fat32:
        return {{"mkfs.vfat", "dosfstools"}, {"fusefat", "fusefat"}};
    case DiskKind::ExFat:
        return {{"losetup", "util-linux"},
                {"mkfs.exfat", "exfatprogs"},
                {"mount.exfat-fuse", "exfat-fuse"}};
    case DiskKind::Ntfs:
        return {{"losetup", "util-linux"}, {"mkfs.ntfs", "ntfs-3g"}, {"ntfs-3g", "ntfs-3g"}};
    }
    return {};
}

// Trailing newlines and spaces go first, so "a\nb\n" gives "b" and not an empty line. It picks the
// device name out of losetup's output and the closing message out of a failed program's.
std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// Makes each level in turn, as mkdir -p does: "/tmp/a/b" makes "/tmp", "/tmp/a" and "/tmp/a/b",
// and a level that exists is accepted. The search starts at 1 so that the leading slash doesn't
// yield an empty first level.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        // Without a further slash the length is npos, which takes the whole path: the last folder
        // is made before the loop returns.
        const std::string level = path.substr(0, slash);
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

} // namespace

// The values are matched by position with the fields of DiskTraits, so a field added or moved
// there must be added or moved in each line here. The objects are static, so the returned
// reference stays valid for the whole run.
const DiskTraits& traitsOf(DiskKind kind) {
    // Measured on Debian 12's drivers: fusefat refuses ':' with EPERM, exfat-fuse with ENOENT;
    // both fold case. ntfs-3g (without its "permissions" option) shows every file as 0777 and
    // ignores chmod, but keeps user attributes as named streams.
    static const DiskTraits ext4{"ext4", false, false, true, true, true, true, 16 * 1024 * kGiB};
    static const DiskTraits tmpfs{"tmpfs", false, false, true, true, true, true, 1024 * kGiB};
    // FAT32 stores a file's size in 32 bits, hence one byte less than 4 GiB: 4294967295.
    static const DiskTraits fat32{"FAT32 (fusefat)", true, true, false, false, false, false,
                                  4 * kGiB - 1};
    static const DiskTraits exfat{"exFAT (exfat-fuse)", true, true, false, false, false, false,
                                  1024 * kGiB};
    static const DiskTraits ntfs{"NTFS (ntfs-3g)", false, false, false, false, true, false,
                                 1024 * kGiB};
    static const DiskTraits ramfs{"ramfs", false, false, true, false, false, false, 1024 * kGiB};
    switch (kind) {
    case DiskKind::Ext4:
        return ext4;
    case DiskKind::Ramfs:
        return ramfs;
    case DiskKind::Tmpfs:
        return tmpfs;
    case DiskKind::Fat32:
        return fat32;
    case DiskKind::ExFat:
        return exfat;
    case DiskKind::Ntfs:
        return ntfs;
    }
    return ext4;
}

std::string findTool(const std::string& name) {
    // A name with a slash is taken as a path and not searched for, as a shell does it.
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    // The fixed folders come last, so a program found through PATH wins. An unset PATH just leaves
    // an empty first entry.
    const std::string folders =
        std::string(path != nullptr ? path : "") + ":/usr/local/sbin:/usr/sbin:/sbin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty entry, as in "a::b", is skipped; it doesn't stand for the current folder as it
        // would in a shell.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

// Starts the program by fork and exec without a shell, so spaces and special characters in
// arguments need no quoting. A program that isn't found leaves `started` false; one that is found
// but can't be executed counts as started and ends with 127.
ToolRun runTool(const std::vector<std::string>& arguments) {
    ToolRun result;
    const std::string program = arguments.empty() ? std::string() : findTool(arguments[0]);
    if (program.empty()) {
        result.output = (arguments.empty() ? std::string("?") : arguments[0]) + ": not found";
        return result;
    }
    // mkostemp writes the chosen name into this array, so it can't be a pointer to a literal.
    char pattern[] = "/tmp/brelk-tool-XXXXXX";
    // Close-on-exec applies to this descriptor but not to the copies dup2 makes, so the program
    // holds the file as its stdout and stderr alone. The name is removed at once; the file lives
    // on until the last descriptor closes.
    const int output = ::mkostemp(pattern, O_CLOEXEC);
    if (output < 0) {
        result.output = std::string("no file for the output: ") + std::strerror(errno);
        return result;
    }
    ::unlink(pattern);
    // Everything the child needs is made before the fork: after it, only exec-safe calls.
    std::vector<std::string> copies = arguments;
    // These pointers lead into `copies`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With an empty stdin, a program that asks a question reads an end of file instead of
        // waiting for an answer.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ::close(output);
        result.output = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    int status = 0;
    // A signal that reaches the test can interrupt the wait; without another try the child would
    // be left unreaped and its status unread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.started = true;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child's copies share their file offset with `output`, which now stands behind what was
    // printed; the seek makes the read start at the beginning.
    char buffer[4096];
    ::lseek(output, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output);
    return result;
}

// Records the reason but undoes nothing; what was already made waits for takeDown(). `missing`
// decides between a skipped and a failed case in BRELK_MAKE_DISK.
void TestDisk::fail(std::string problem, bool missing) {
    ready_ = false;
    missing_ = missing;
    problem_ = std::string(traits().name) + ": " + std::move(problem);
}

// `arguments` must not be empty, as its first entry names the program in the messages. A program
// that didn't start counts as missing, one that ended with an error as a failure.
bool TestDisk::run(const std::vector<std::string>& arguments, const char* package) {
    const ToolRun done = runTool(arguments);
    if (!done.started) {
        fail(arguments[0] + " (package " + package + ") is missing", true);
        return false;
    }
    if (done.exitCode != 0) {
        fail(arguments[0] + " failed (" + std::to_string(done.exitCode) +
                 "): " + lastLine(done.output),
             false);
        return false;
    }
    return true;
}

bool TestDisk::makeImage(unsigned megabytes) {
    image_ = mountPoint_ + ".img";
    // O_EXCL refuses a file that is already there, so an existing image is neither overwritten nor
    // later deleted as our own.
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("can't make the image " + image_ + ": " + std::strerror(errno), false);
        return false;
    }
    // Set before the sizing, so that takeDown() removes the file even if that fails.
    ownImage_ = true;
    // Setting the length allocates no data, so the image starts as one hole. The cast comes before
    // the shift because 4096 megabytes would overflow 32 bits.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(megabytes) << 20) == 0;
    ::close(fd);
    if (!sized) {
        fail("can't size the image: " + std::string(std::strerror(errno)), false);
    }
    return sized;
}

// losetup picks a free loop device itself and prints its path, which is read back from the output.
bool TestDisk::attachLoop(bool readOnly) {
    std::vector<std::string> arguments = {"losetup", "--find", "--show"};
    // Ext4 may replay its journal even on a read-only mount; a read-only device keeps that from
    // changing the image.
    if (readOnly) {
        arguments.push_back("--read-only");
    }
    arguments.push_back(image_);
    const ToolRun done = runTool(arguments);
    if (!done.started) {
        fail("losetup (package util-linux) is missing", true);
        return false;
    }
    const std::string device = lastLine(done.output);
    if (done.exitCode != 0 || device.rfind("/dev/loop", 0) != 0) {
        fail("losetup failed: " + lastLine(done.output), false);
        return false;
    }
    // Kept only after the check above, since takeDown() opens and detaches whatever this names.
    device_ = device;
    return true;
}

bool TestDisk::mountKernel(const char* type, const std::string& source, unsigned long flags,
                           const std::string& data) {
    if (::mount(source.c_str(), mountPoint_.c_str(), type, flags,
                data.empty() ? nullptr : data.c_str()) != 0) {
        fail(std::string("mount -t ") + type + " " + source + " (" + data +
                 "): " + std::strerror(errno),
             false);
        return false;
    }
    mounted_ = true;
    return true;
}

// The root of a mounted file system has another device number than the folder above it. If either
// stat fails, the answer is false.
bool TestDisk::isMounted() const {
    struct stat self {};
    struct stat parent {};
    return ::stat(mountPoint_.c_str(), &self) == 0 &&
           ::stat((mountPoint_ + "/..").c_str(), &parent) == 0 && self.st_dev != parent.st_dev;
}

std::unique_ptr<TestDisk> TestDisk::make(DiskKind kind, const std::string& mountPoint,
                                         unsigned megabytes, const std::string& options) {
    // The constructor is private, so std::make_unique can't call it.
    std::unique_ptr<TestDisk> disk(new TestDisk(kind, mountPoint));
    if (::geteuid() != 0) {
        disk->fail("making and mounting a file system needs root (CI runs the suite as root)",
                   true);
        return disk;
    }
    for (const Tool& tool : toolsFor(kind)) {
        if (findTool(tool.program).empty()) {
            disk->fail(std::string(tool.program) + " (package " + tool.package + ") is missing",
                       true);
            return disk;
        }
    }
    struct stat existing {};
    // Asked before makeFolders(), after which the folder would exist either way. Just the last
    // level is noted: parents made along the way stay after takeDown().
    disk->madeMountPoint_ = ::stat(mountPoint.c_str(), &existing) != 0;
    if (!makeFolders(mountPoint)) {
        disk->fail("can't make the folder " + mountPoint + ": " + std::strerror(errno), false);
        return disk;
    }
    const std::string size = std::to_string(megabytes);
    // The leading comma lets it follow a list that has entries: "noatime" gives
    // "size=64m,mode=0755,noatime". Ext4 has no entries of its own and takes `options` as they
    // are.
    const std::string extra = options.empty() ? std::string() : "," + options;
    // A FUSE program's command line: [-o options] source folder.
    const auto fuse = [&mountPoint](const char* program, const std::string& fuseOptions,
                                    const std::string& source) {
        std::vector<std::string> arguments = {program};
        if (!fuseOptions.empty()) {
            arguments.insert(arguments.end(), {"-o", fuseOptions});
        }
        arguments.insert(arguments.end(), {source, mountPoint});
        return arguments;
    };
    bool mounted = false;
    switch (kind) {
    case DiskKind::Tmpfs:
        mounted = disk->mountKernel("tmpfs", "tmpfs", 0, "size=" + size + "m,mode=0755" + extra);
        break;
    case DiskKind::Ramfs: // no size limit: the cases keep their files small
        mounted = disk->mountKernel("ramfs", "ramfs", 0, "mode=0755" + extra);
        break;
    case DiskKind::Ext4:
        // Each step needs the one before it, and && stops at the first that fails, which has
        // already stored its reason. The image is formatted as a plain file, then attached.
        // Turning the lazy options off writes the inode tables and journal now, not in the
        // background during a case.
        mounted = disk->makeImage(megabytes) &&
                  disk->run({"mkfs.ext4", "-q", "-F", "-E",
                             "nodiscard,lazy_itable_init=0,lazy_journal_init=0", disk->image_},
                            "e2fsprogs") &&
                  disk->attachLoop(false) && disk->mountKernel("ext4", disk->device_, 0, options);
        break;
    case DiskKind::Fat32:
        // fusefat opens the image file itself, so no loop device is attached and device() stays
        // empty.
        mounted = disk->makeImage(megabytes) &&
                  disk->run({"mkfs.vfat", "-F", "32", disk->image_}, "dosfstools") &&
                  disk->run(fuse("fusefat", "rw+" + extra, disk->image_), "fusefat");
        break;
    case DiskKind::ExFat:
        // Here the loop device comes before the formatting, as both mkfs and the FUSE program are
        // given the device.
        mounted = disk->makeImage(megabytes) && disk->attachLoop(false) &&
                  disk->run({"mkfs.exfat", disk->device_}, "exfatprogs") &&
                  disk->run(fuse("mount.exfat-fuse", options, disk->device_), "exfat-fuse");
        break;
    case DiskKind::Ntfs:
        mounted = disk->makeImage(megabytes) && disk->attachLoop(false) &&
                  disk->run({"mkfs.ntfs", "-F", "-Q", disk->device_}, "ntfs-3g") &&
                  disk->run(fuse("ntfs-3g", options, disk->device_), "ntfs-3g");
        break;
    }
    if (!mounted) {
        // The reason is already stored; the disk's destructor removes what the earlier steps made.
        return disk;
    }
    // A FUSE program mounts before it returns; should it not have, nothing may go to the
    // folder below, which is on another disk.
    disk->mounted_ = true;
    if (!disk->isMounted()) {
        // Cleared so that takeDown() doesn't try to unmount a folder with nothing on it.
        disk->mounted_ = false;
        disk->fail("nothing is mounted on " + mountPoint, false);
        return disk;
    }
    disk->ready_ = true;
    return disk;
}

// Unlike make(), it leaves ownImage_ false, so the image outlives the disk and can be checked or
// mounted again. There is no isMounted() check, as the kernel's mount call reports its own result.
std::unique_ptr<TestDisk> TestDisk::mountExt4Image(const std::string& image,
                                                   const std::string& mountPoint, bool readOnly) {
    std::unique_ptr<TestDisk> disk(new TestDisk(DiskKind::Ext4, mountPoint));
    if (::geteuid() != 0) {
        disk->fail("mounting an image needs root (CI runs the suite as root)", true);
        return disk;
    }
    disk->image_ = image;
    struct stat existing {};
    disk->madeMountPoint_ = ::stat(mountPoint.c_str(), &existing) != 0;
    if (!makeFolders(mountPoint)) {
        disk->fail("can't make the folder " + mountPoint + ": " + std::strerror(errno), false);
        return disk;
    }
    if (disk->attachLoop(readOnly) &&
        disk->mountKernel("ext4", disk->device_, readOnly ? MS_RDONLY : 0, {})) {
        disk->ready_ = true;
    }
    return disk;
}

// The order matters: the mount uses the loop device, the device uses the image, and the folder
// can't go while something is mounted on it. Each part clears its note, so a second call, such as
// the destructor's, does nothing and returns true.
bool TestDisk::takeDown() {
    bool ok = true;
    if (mounted_) {
        // A FUSE daemon or a lazy writer may hold the disk for a moment after its last file
        // closed; a lazy unmount is the last resort, so that the case never leaves a mount.
        int attempts = 0;
        // Up to 40 tries with 39 pauses of 50 ms, just under two seconds. An error other than
        // EBUSY ends the loop at once, as waiting wouldn't help.
        while (::umount2(mountPoint_.c_str(), 0) != 0 && errno == EBUSY && ++attempts < 40) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Asks the folder and not the last umount2: a disk that is already gone counts as a
        // success. One that had to be detached lazily is reported as false.
        if (isMounted()) {
            ok = false;
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
        mounted_ = false;
    }
    if (!device_.empty()) {
        // Detaches now, or (while a FUSE daemon still closes it) when its last user closes it.
        const int fd = ::open(device_.c_str(), O_RDONLY | O_CLOEXEC);
        // `ok` stands last so that the detaching is tried even when the unmount went wrong.
        ok = fd >= 0 && ::ioctl(fd, LOOP_CLR_FD, 0) == 0 && ok;
        if (fd >= 0) {
            ::close(fd);
        }
        device_.clear();
    }
    if (ownImage_) {
        ::unlink(image_.c_str());
        ownImage_ = false;
    }
    // rmdir takes empty folders only, and its result, like that of the unlink, doesn't count in
    // the return value.
    if (madeMountPoint_) {
        ::rmdir(mountPoint_.c_str());
        madeMountPoint_ = false;
    }
    ready_ = false;
    return ok;
}

// The result is lost here; a case that must know whether everything came off calls takeDown()
// itself.
TestDisk::~TestDisk() {
    takeDown();
}

// conv=sparse skips over blocks of zeros, so the copy reads the same but takes less room. The
// block size of 1M also suits the aligned reads that O_DIRECT asks for.
ToolRun copyDeviceBytes(const std::string& device, const std::string& image) {
    return runTool({"dd", "if=" + device, "of=" + image, "iflag=direct", "bs=1M", "conv=sparse",
                    "status=none"});
}

// -f checks even a file system marked clean, and -y agrees to each repair, so the image itself is
// changed; it must not be mounted meanwhile. An exit code of 4, errors left uncorrected, is passed
// on and makes ok() false.
ToolRun checkExt4Image(const std::string& image) {
    ToolRun done = runTool({"fsck.ext4", "-fy", image});
    // 1: errors were corrected, 2: corrected, reboot advised. Both leave a clean file system.
    if (done.started && (done.exitCode == 1 || done.exitCode == 2)) {
        done.exitCode = 0;
    }
    return done;
}

} // namespace brelk::testing
