// SPDX-License-Identifier: GPL-3.0-or-later
// A pass-through FUSE file system that makes every metadata call wait, like a disk on the
// network: the benchmarks mount it to count and time the round trips a command makes.
//
//   brelk_latency_fs BACKING MOUNTPOINT [-o delay_us=N] [-o stats=FILE] [FUSE options]
//
// Every call that names or describes a file (look-ups and getattr, opendir/readdir, open,
// create, mkdir, rename, link, unlink, chmod, utimens, statfs, xattrs...) sleeps N microseconds
// (default 1000) before it is served from BACKING; reads, writes and the calls around them
// (flush, release, fsync, copy_file_range) pass straight through. Nothing is cached: entries
// and attributes time out at once, so each stat by the client is a call here. Calls run on
// FUSE's multithreaded loop (up to 64 threads unless -o max_threads says otherwise), so
// concurrent calls overlap as they would on a NAS.
//
// Counters: MOUNTPOINT/.latency-stats (not listed in the root folder) reads as "name: value"
// lines, the calls of each kind, the totals and the most calls seen in flight at once;
// truncating it (": > MOUNTPOINT/.latency-stats") sets them all back to zero. Its own calls
// are not counted. With -o stats=FILE, the same lines are written to FILE on unmount.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

enum Kind : std::size_t {
    Getattr, // also every look-up: the high-level API answers a LOOKUP with getattr
    Readlink,
    Mknod,
    Mkdir,
    Unlink,
    Rmdir,
    Symlink,
    Rename,
    Link,
    Chmod,
    Chown,
    Truncate,
    Open,
    Statfs,
    Xattr,
    Opendir,
    Readdir,
    Access,
    Create,
    Utimens,
    FirstUndelayed,
    Read = FirstUndelayed,
    Write,
    Flush,
    Release,
    Releasedir,
    Fsync,
    CopyFileRange,
    Fallocate,
    Lseek,
    KindCount
};

constexpr std::array<const char*, KindCount> kKindNames = {
    "getattr", "readlink",        "mknod",     "mkdir",   "unlink",
    "rmdir",   "symlink",         "rename",    "link",    "chmod",
    "chown",   "truncate",        "open",      "statfs",  "xattr",
    "opendir", "readdir",         "access",    "create",  "utimens",
    "read",    "write",           "flush",     "release", "releasedir",
    "fsync",   "copy_file_range", "fallocate", "lseek"};
static_assert(kKindNames[KindCount - 1] != nullptr, "a name for every kind of call");

constexpr const char* kStatsName = "/.latency-stats";

struct Options {
    unsigned delayUs = 1000;
    char* statsPath = nullptr;
};

Options options;
int backingFd = -1;
std::string backingPath;
std::array<std::atomic<long long>, KindCount> calls{};
std::atomic<int> inFlight{0};
std::atomic<int> maxInFlight{0};

bool isStats(const char* path) {
    return path != nullptr && std::strcmp(path, kStatsName) == 0;
}

// After a create, mkdir, mknod, symlink, link or setattr, the library asks getattr on the same
// thread for the attributes its reply carries: part of the call just served (a NAS sends them
// back with the reply), not a round trip of its own.
thread_local bool replyAttributesDue = false;

int replying(int result) {
    replyAttributesDue = result == 0;
    return result;
}

// Counts one call for as long as it runs, and makes a metadata call wait first.
class Call {
public:
    Call(Kind kind, const char* path) : counted_(!isStats(path)) {
        replyAttributesDue = false;
        if (!counted_) {
            return;
        }
        calls[kind].fetch_add(1, std::memory_order_relaxed);
        const int now = inFlight.fetch_add(1) + 1;
        int seen = maxInFlight.load();
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        if (kind < FirstUndelayed && options.delayUs > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(options.delayUs));
        }
    }
    ~Call() {
        if (counted_) {
            inFlight.fetch_sub(1);
        }
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    bool counted_;
};

std::string statsText() {
    std::string text = "delay us: " + std::to_string(options.delayUs) + "\n";
    long long metadata = 0;
    long long total = 0;
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        const long long n = calls[kind].load();
        text += std::string(kKindNames[kind]) + ": " + std::to_string(n) + "\n";
        total += n;
        if (kind < FirstUndelayed) {
            metadata += n;
        }
    }
    text += "metadata calls: " + std::to_string(metadata) + "\n";
    text += "total calls: " + std::to_string(total) + "\n";
    text += "max in flight: " + std::to_string(maxInFlight.load()) + "\n";
    return text;
}

void resetStats() {
    for (auto& n : calls) {
        n.store(0);
    }
    maxInFlight.store(inFlight.load());
}

// FUSE paths start with '/'; the backing folder's calls take them relative to its descriptor.
const char* relative(const char* path) {
    return path[1] == '\0' ? "." : path + 1;
}

std::string full(const char* path) {
    return backingPath + path;
}

int fail() {
    return -errno;
}

int checked(int result) {
    return result < 0 ? -errno : 0;
}

int fsGetattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (isStats(path) && fi == nullptr) {
        std::memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(statsText().size());
        return 0;
    }
    std::optional<Call> call;
    if (replyAttributesDue) {
        replyAttributesDue = false;
    } else {
        call.emplace(Getattr, path);
    }
    if (fi != nullptr) {
        return checked(::fstat(static_cast<int>(fi->fh), st));
    }
    return checked(::fstatat(backingFd, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int fsReadlink(const char* path, char* buffer, std::size_t size) {
    Call call(Readlink, path);
    const ssize_t n = ::readlinkat(backingFd, relative(path), buffer, size - 1);
    if (n < 0) {
        return fail();
    }
    buffer[n] = '\0';
    return 0;
}

int fsMknod(const char* path, mode_t mode, dev_t rdev) {
    Call call(Mknod, path);
    return replying(checked(::mknodat(backingFd, relative(path), mode, rdev)));
}

int fsMkdir(const char* path, mode_t mode) {
    Call call(Mkdir, path);
    return replying(checked(::mkdirat(backingFd, relative(path), mode)));
}

int fsUnlink(const char* path) {
    Call call(Unlink, path);
    return checked(::unlinkat(backingFd, relative(path), 0));
}

int fsRmdir(const char* path) {
    Call call(Rmdir, path);
    return checked(::unlinkat(backingFd, relative(path), AT_REMOVEDIR));
}

int fsSymlink(const char* target, const char* path) {
    Call call(Symlink, path);
    return replying(checked(::symlinkat(target, backingFd, relative(path))));
}

int fsRename(const char* from, const char* to, unsigned int flags) {
    Call call(Rename, from);
    return checked(::renameat2(backingFd, relative(from), backingFd, relative(to), flags));
}

int fsLink(const char* from, const char* to) {
    Call call(Link, from);
    return replying(checked(::linkat(backingFd, relative(from), backingFd, relative(to), 0)));
}

int fsChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    Call call(Chmod, path);
    if (fi != nullptr) {
        return replying(checked(::fchmod(static_cast<int>(fi->fh), mode)));
    }
    return replying(checked(::fchmodat(backingFd, relative(path), mode, 0)));
}

int fsChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    Call call(Chown, path);
    if (fi != nullptr) {
        return replying(checked(::fchown(static_cast<int>(fi->fh), uid, gid)));
    }
    return replying(checked(::fchownat(backingFd, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW)));
}

int fsTruncate(const char* path, off_t size, fuse_file_info* fi) {
    if (isStats(path)) {
        resetStats();
        return 0;
    }
    Call call(Truncate, path);
    if (fi != nullptr) {
        return replying(checked(::ftruncate(static_cast<int>(fi->fh), size)));
    }
    return replying(checked(::truncate(full(path).c_str(), size)));
}

int fsOpen(const char* path, fuse_file_info* fi) {
    if (isStats(path)) {
        // A snapshot in memory, read past the kernel's idea of its size.
        const int fd = ::memfd_create("latency-stats", MFD_CLOEXEC);
        if (fd < 0) {
            return fail();
        }
        const std::string text = statsText();
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            const int error = errno;
            ::close(fd);
            return -error;
        }
        fi->fh = static_cast<std::uint64_t>(fd);
        fi->direct_io = 1;
        if ((fi->flags & O_TRUNC) != 0) {
            resetStats();
        }
        return 0;
    }
    Call call(Open, path);
    const int fd = ::openat(backingFd, relative(path), fi->flags);
    if (fd < 0) {
        return fail();
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int fsCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    Call call(Create, path);
    const int fd = ::openat(backingFd, relative(path), fi->flags | O_CREAT, mode);
    if (fd < 0) {
        return fail();
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    return replying(0);
}

int fsRead(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* fi) {
    Call call(Read, path);
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : static_cast<int>(n);
}

int fsWrite(const char* path, const char* buffer, std::size_t size, off_t offset,
            fuse_file_info* fi) {
    if (isStats(path)) {
        return static_cast<int>(size); // writing anything is allowed; only truncating resets
    }
    Call call(Write, path);
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : static_cast<int>(n);
}

int fsStatfs(const char* path, struct statvfs* st) {
    Call call(Statfs, path);
    return checked(::fstatvfs(backingFd, st));
}

int fsFlush(const char* path, fuse_file_info* fi) {
    Call call(Flush, path);
    // close() of the client's descriptor: report what closing a duplicate of ours reports.
    const int fd = ::dup(static_cast<int>(fi->fh));
    return fd < 0 ? fail() : checked(::close(fd));
}

int fsRelease(const char* path, fuse_file_info* fi) {
    Call call(Release, path);
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fsFsync(const char* path, int dataOnly, fuse_file_info* fi) {
    Call call(Fsync, path);
    const int fd = static_cast<int>(fi->fh);
    return checked(dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int fsSetxattr(const char* path, const char* name, const char* value, std::size_t size, int flags) {
    Call call(Xattr, path);
    return checked(::lsetxattr(full(path).c_str(), name, value, size, flags));
}

int fsGetxattr(const char* path, const char* name, char* value, std::size_t size) {
    Call call(Xattr, path);
    const ssize_t n = ::lgetxattr(full(path).c_str(), name, value, size);
    return n < 0 ? fail() : static_cast<int>(n);
}

int fsListxattr(const char* path, char* list, std::size_t size) {
    Call call(Xattr, path);
    const ssize_t n = ::llistxattr(full(path).c_str(), list, size);
    return n < 0 ? fail() : static_cast<int>(n);
}

int fsRemovexattr(const char* path, const char* name) {
    Call call(Xattr, path);
    return checked(::lremovexattr(full(path).c_str(), name));
}

int fsOpendir(const char* path, fuse_file_info* fi) {
    Call call(Opendir, path);
    const int fd = ::openat(backingFd, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return fail();
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    fi->fh = reinterpret_cast<std::uint64_t>(dir);
    return 0;
}

// The whole folder in one call (offsets of 0): the library keeps the entries and answers the
// kernel's further READDIRs from them, so a listing is one round trip, as on a NAS.
int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
              fuse_readdir_flags) {
    Call call(Readdir, path);
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (path != nullptr && path[1] == '\0' && std::strcmp(entry->d_name, kStatsName + 1) == 0) {
            continue;
        }
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    return errno != 0 ? fail() : 0;
}

int fsReleasedir(const char* path, fuse_file_info* fi) {
    Call call(Releasedir, path);
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int fsAccess(const char* path, int mask) {
    if (isStats(path)) {
        return 0;
    }
    Call call(Access, path);
    return checked(::faccessat(backingFd, relative(path), mask, 0));
}

int fsUtimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
    Call call(Utimens, path);
    if (fi != nullptr) {
        return replying(checked(::futimens(static_cast<int>(fi->fh), times)));
    }
    return replying(checked(::utimensat(backingFd, relative(path), times, AT_SYMLINK_NOFOLLOW)));
}

int fsFallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    Call call(Fallocate, path);
    return checked(::fallocate(static_cast<int>(fi->fh), mode, offset, length));
}

ssize_t fsCopyFileRange(const char* pathIn, fuse_file_info* in, off_t offsetIn, const char*,
                        fuse_file_info* out, off_t offsetOut, std::size_t size, int flags) {
    Call call(CopyFileRange, pathIn);
    loff_t from = offsetIn;
    loff_t to = offsetOut;
    const ssize_t n = ::copy_file_range(static_cast<int>(in->fh), &from, static_cast<int>(out->fh),
                                        &to, size, static_cast<unsigned>(flags));
    return n < 0 ? fail() : n;
}

off_t fsLseek(const char* path, off_t offset, int whence, fuse_file_info* fi) {
    Call call(Lseek, path);
    const off_t result = ::lseek(static_cast<int>(fi->fh), offset, whence);
    return result < 0 ? fail() : result;
}

void* fsInit(fuse_conn_info* connection, fuse_config* config) {
    // Nothing cached by the kernel: every stat, look-up and failed look-up comes here.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    config->hard_remove = 1;
    config->kernel_cache = 0;
    connection->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS);
    return nullptr;
}

void fsDestroy(void*) {
    if (options.statsPath == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(options.statsPath, "w")) {
        const std::string text = statsText();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.getattr = fsGetattr;
    ops.readlink = fsReadlink;
    ops.mknod = fsMknod;
    ops.mkdir = fsMkdir;
    ops.unlink = fsUnlink;
    ops.rmdir = fsRmdir;
    ops.symlink = fsSymlink;
    ops.rename = fsRename;
    ops.link = fsLink;
    ops.chmod = fsChmod;
    ops.chown = fsChown;
    ops.truncate = fsTruncate;
    ops.open = fsOpen;
    ops.read = fsRead;
    ops.write = fsWrite;
    ops.statfs = fsStatfs;
    ops.flush = fsFlush;
    ops.release = fsRelease;
    ops.fsync = fsFsync;
    ops.setxattr = fsSetxattr;
    ops.getxattr = fsGetxattr;
    ops.listxattr = fsListxattr;
    ops.removexattr = fsRemovexattr;
    ops.opendir = fsOpendir;
    ops.readdir = fsReaddir;
    ops.releasedir = fsReleasedir;
    ops.init = fsInit;
    ops.destroy = fsDestroy;
    ops.access = fsAccess;
    ops.create = fsCreate;
    ops.utimens = fsUtimens;
    ops.fallocate = fsFallocate;
    ops.copy_file_range = fsCopyFileRange;
    ops.lseek = fsLseek;
    return ops;
}

const fuse_opt kOptionSpecs[] = {{"delay_us=%u", offsetof(Options, delayUs), 0},
                                 {"stats=%s", offsetof(Options, statsPath), 0},
                                 FUSE_OPT_END};

// Takes the first plain argument as the backing folder and leaves the rest to FUSE.
int takeBacking(void*, const char* arg, int key, fuse_args*) {
    if (key == FUSE_OPT_KEY_NONOPT && backingPath.empty()) {
        char resolved[PATH_MAX];
        if (::realpath(arg, resolved) == nullptr) {
            std::fprintf(stderr, "brelk_latency_fs: %s: %s\n", arg, std::strerror(errno));
            std::exit(1);
        }
        backingPath = resolved;
        return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, kOptionSpecs, takeBacking) != 0) {
        return 1;
    }
    if (backingPath.empty()) {
        std::fprintf(stderr,
                     "usage: %s BACKING MOUNTPOINT [-o delay_us=N] [-o stats=FILE] [options]\n",
                     argv[0]);
        return 2;
    }
    // The daemon moves to "/": the stats file's path is made absolute now.
    std::string statsPath;
    if (options.statsPath != nullptr && options.statsPath[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr) {
            statsPath = std::string(cwd) + "/" + options.statsPath;
            options.statsPath = statsPath.data();
        }
    }
    backingFd = ::open(backingPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFd < 0) {
        std::fprintf(stderr, "brelk_latency_fs: %s: %s\n", backingPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // Enough threads for every call a client may have in flight; later options win.
    fuse_opt_insert_arg(&args, 1, "-omax_threads=64");
    fuse_opt_insert_arg(&args, 1, "-ofsname=brelk-latency,subtype=latency");
    const fuse_operations ops = operations();
    const int status = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    return status;
}
