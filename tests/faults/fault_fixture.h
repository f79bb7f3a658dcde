// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared parts of the fault tests: a scratch tree that can hold mounts, immutable files and
// locked folders and still be removed, a snapshot of every file's bytes under it, the checks
// that must hold after any run however it ended, and a watchdog for what could hang.
#include "platform/transfer/file_transfer.h"
#include "tests/support/files.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk::faults {

// The prefix of the hidden file a transfer writes before it gives the file its name.
inline constexpr const char* kTemporaryPrefix = ".brelk-";
// The user and group a permission case runs as: root ignores permission bits.
inline constexpr uid_t kNobody = 65534;

using testing::createFile;
using testing::exists;
using testing::lastComponent;
using testing::makeFolders;
using testing::openLongFolder;
using testing::parentOf;
using testing::readFile;
using testing::removeTree;

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Some content that differs for every seed and at every offset.
inline std::string content(std::size_t size, unsigned seed) {
    std::string text(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        text[i] = static_cast<char>(state >> 24);
    }
    return text;
}

inline bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// What one name under a tree was: its type, its bytes' digest (a link's target), its identity.
struct Entry {
    char type = '?'; // 'f' file, 'd' folder, 'l' link, 'p' FIFO, 's' socket, 'c'/'b' device
    QByteArray digest;
    std::uint64_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Every name under a tree, by path. Links are recorded, never followed; FIFOs and devices are
// recorded, never opened. Mounts below the root are walked like any folder.
using Snapshot = std::map<std::string, Entry>;

inline QByteArray digestOf(int fd) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        hash.addData(QByteArrayView(buffer.data(), n));
    }
    return hash.result();
}

inline QByteArray digestOf(const std::string& data) {
    return QCryptographicHash::hash(
        QByteArrayView(data.data(), static_cast<qsizetype>(data.size())),
        QCryptographicHash::Sha256);
}

inline void snapshotFolder(int folder, const std::string& path, Snapshot& out) {
    DIR* dir = ::fdopendir(folder);
    if (dir == nullptr) {
        ::close(folder);
        return;
    }
    std::vector<std::string> subfolders;
    while (const dirent* found = ::readdir(dir)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        Entry entry;
        entry.device = info.st_dev;
        entry.inode = info.st_ino;
        entry.size = static_cast<std::uint64_t>(info.st_size);
        const std::string full = path + "/" + name;
        if (S_ISREG(info.st_mode)) {
            entry.type = 'f';
            const int fd = ::openat(::dirfd(dir), name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            entry.digest = fd >= 0 ? digestOf(fd) : QByteArray("<unreadable>");
            if (fd >= 0) {
                ::close(fd);
            }
        } else if (S_ISDIR(info.st_mode)) {
            entry.type = 'd';
            subfolders.push_back(name);
        } else if (S_ISLNK(info.st_mode)) {
            entry.type = 'l';
            std::string target(4096, '\0');
            const ssize_t n =
                ::readlinkat(::dirfd(dir), name.c_str(), target.data(), target.size());
            entry.digest = QByteArray(target.data(), n > 0 ? n : 0);
        } else {
            entry.type = S_ISFIFO(info.st_mode)   ? 'p'
                         : S_ISSOCK(info.st_mode) ? 's'
                         : S_ISCHR(info.st_mode)  ? 'c'
                                                  : 'b';
        }
        out[full] = entry;
    }
    for (const std::string& name : subfolders) {
        const int sub =
            ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            snapshotFolder(sub, path + "/" + name, out);
        }
    }
    ::closedir(dir);
}

inline Snapshot takeSnapshot(const std::string& root) {
    Snapshot out;
    const int fd = openLongFolder(root);
    if (fd >= 0) {
        snapshotFolder(fd, root, out);
    }
    return out;
}

// A fresh folder under the temporary folder, readable by everybody so that a case run as
// "nobody" can reach what it is given. Undoes its mounts and immutable flags on the way out.
class FaultTree {
public:
    FaultTree() {
        std::string pattern = "/tmp/brelk-fault-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
            ::chmod(root_.c_str(), 0755);
        }
    }
    FaultTree(const FaultTree&) = delete;
    FaultTree& operator=(const FaultTree&) = delete;
    ~FaultTree() {
        for (const std::string& path : immutable_) {
            setImmutable(path, false);
        }
        for (auto mount = mounts_.rbegin(); mount != mounts_.rend(); ++mount) {
            ::umount2(mount->c_str(), MNT_DETACH);
        }
        if (!root_.empty()) {
            removeTree(root_);
        }
    }

    bool valid() const { return !root_.empty(); }
    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Makes the folder (and levels above it) under the root; returns its path.
    std::string folder(const std::string& relative) const {
        const std::string full = path(relative);
        makeFolders(full);
        return full;
    }

    // A tmpfs mounted on a new folder; false without the power to mount.
    bool mountTmpfs(const std::string& relative, const std::string& options) {
        const std::string target = folder(relative);
        if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        mounts_.push_back(target);
        return ::chmod(target.c_str(), 0755) == 0;
    }
    static bool remountReadOnly(const std::string& target) {
        return ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // A read-only bind of a folder onto itself: its names can be neither added nor removed.
    bool bindReadOnly(const std::string& target) {
        if (::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        mounts_.push_back(target);
        return ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }
    bool makeImmutable(const std::string& path) {
        if (!setImmutable(path, true)) {
            return false;
        }
        immutable_.push_back(path);
        return true;
    }

    // Hands the tree to "nobody", so that the permission bits set afterwards are what counts.
    bool giveToNobody() const {
        bool ok = true;
        for (const auto& [path, entry] : takeSnapshot(root_)) {
            ok = ::lchown(path.c_str(), kNobody, kNobody) == 0 && ok;
        }
        return ::chown(root_.c_str(), kNobody, kNobody) == 0 && ok;
    }

private:
    std::string root_;
    std::vector<std::string> mounts_;
    std::vector<std::string> immutable_;
};

// What a run did: the rows it listed (in order) and what it told the person.
struct RunRecord {
    std::vector<std::string> listed;
    QStringList failures;
    QStringList errors;
    bool finished = true; // false: the watchdog ended it
};

// The failure box's text for one file, as the sort shows it.
inline QString failurePrefix(const std::string& source) {
    return QStringLiteral("Не удалось обработать файл\n") + QString::fromUtf8(source) +
           QStringLiteral("\n\n");
}

// What a case expects of a run.
struct Expectation {
    TransferMode mode = TransferMode::Copy;
    // Listed sources that must fail, each reported exactly once, with this part in its reason
    // (empty: any reason).
    std::map<std::string, std::string> failing;
    // Listed sources that a move leaves where they are (already in their destination folder).
    std::set<std::string> staysPut;
    // Listed sources after which nothing was transferred (the sort stopped with an error).
    std::set<std::string> notReached;
    // A failed move may keep its complete copy next to the source that could not go.
    bool failedMoveMayLeaveCopy = false;
    // Temporary files that may remain (only a killed run may leave one).
    std::size_t temporariesAllowed = 0;
};

// The path a listed spelling names in a snapshot: repeated slashes and linked parent folders
// give other spellings of one file.
inline std::string canonicalPath(const std::string& listed, const Snapshot& before) {
    std::string path;
    for (char c : listed) {
        if (!(c == '/' && !path.empty() && path.back() == '/')) {
            path += c;
        }
    }
    if (before.count(path) != 0) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(parentOf(path).c_str(), resolved) != nullptr) {
        return std::string(resolved) + "/" + lastComponent(path);
    }
    return path;
}

// Compares the disk before and after a run against what the case expects; returns every
// problem found (empty: all is well). Every name is compared, not only the listed ones:
//  - a file present before is unchanged (bytes and identity), unless a successful move took it;
//  - every file that appeared has the bytes of a listed source and no temporary name;
//  - every listed source that should succeed arrived (a move: and left its place);
//  - every failing source was reported once, and nothing else was.
inline std::vector<std::string> checkRun(const Snapshot& before, const Snapshot& after,
                                         const RunRecord& run, const Expectation& expect) {
    std::vector<std::string> problems;
    const auto problem = [&](const std::string& text) { problems.push_back(text); };

    // Files (and links) that appeared, by digest, to be matched with the sources.
    std::multimap<QByteArray, std::string> arrived;
    std::size_t temporaries = 0;
    for (const auto& [path, entry] : after) {
        if (lastComponent(path).rfind(kTemporaryPrefix, 0) == 0) {
            ++temporaries;
            continue;
        }
        const auto old = before.find(path);
        const bool isNew = old == before.end();
        if ((entry.type == 'f' || entry.type == 'l') && isNew) {
            arrived.emplace(entry.digest, path);
        }
    }
    if (temporaries > expect.temporariesAllowed) {
        problem(std::to_string(temporaries) + " temporary file(s) remain");
    }

    std::set<std::string> listed(run.listed.begin(), run.listed.end());
    std::set<std::string> movedAway;
    bool stopped = false;
    for (const std::string& source : run.listed) {
        stopped = stopped || expect.notReached.count(source) != 0;
        const std::string canonical = canonicalPath(source, before);
        const auto was = before.find(canonical);
        if (was == before.end() || expect.failing.count(source) != 0 || stopped) {
            continue; // a missing source must be reported, which the failure check sees to
        }
        const auto match = arrived.find(was->second.digest);
        if (expect.mode == TransferMode::Move && expect.staysPut.count(source) != 0) {
            if (after.count(canonical) == 0) {
                problem("left its own folder: " + source);
            }
            continue;
        }
        if (match == arrived.end()) {
            problem("not transferred: " + source);
            continue;
        }
        arrived.erase(match);
        if (expect.mode == TransferMode::Move) {
            if (after.count(canonical) != 0) {
                problem("moved but still in place: " + source);
            }
            movedAway.insert(canonical);
        }
    }
    // What is left over arrived without a source to account for it: only a failed move that
    // kept its copy may explain it.
    for (const auto& [digest, path] : arrived) {
        bool explained = false;
        if (expect.failedMoveMayLeaveCopy) {
            for (const auto& [source, reason] : expect.failing) {
                const auto was = before.find(canonicalPath(source, before));
                explained = explained || (was != before.end() && was->second.digest == digest);
            }
        }
        if (!explained) {
            problem("appeared from nowhere (partial or wrong bytes?): " + path);
        }
    }

    for (const auto& [path, entry] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
            if (movedAway.count(path) == 0) {
                problem("lost: " + path);
            }
            continue;
        }
        if (entry.type == 'd') {
            continue;
        }
        if (now->second.type != entry.type || now->second.digest != entry.digest) {
            problem("changed: " + path);
        } else if (now->second.inode != entry.inode || now->second.device != entry.device) {
            problem("replaced by another file: " + path);
        }
    }

    // Each failing source once, with its reason; no other failure.
    QStringList unexplained = run.failures;
    for (const auto& [source, reason] : expect.failing) {
        if (listed.count(source) == 0) {
            problem("expected to fail but never listed: " + source);
            continue;
        }
        const QString prefix = failurePrefix(source);
        int count = 0;
        for (auto it = unexplained.begin(); it != unexplained.end();) {
            if (it->startsWith(prefix)) {
                ++count;
                if (!it->contains(QString::fromStdString(reason))) {
                    problem("reason for " + source + " lacks \"" + reason +
                            "\": " + it->toStdString());
                }
                it = unexplained.erase(it);
            } else {
                ++it;
            }
        }
        if (count != 1) {
            problem("reported " + std::to_string(count) + " times instead of once: " + source);
        }
    }
    for (const QString& text : unexplained) {
        problem("unexpected failure: " + text.toStdString());
    }
    if (!run.finished) {
        problem("the run did not finish");
    }
    return problems;
}

inline QByteArray joined(const std::vector<std::string>& problems) {
    QByteArray text;
    for (const std::string& line : problems) {
        text += "\n  " + QByteArray::fromStdString(line);
    }
    return text;
}

#define CHECK_RUN(before, after, run, expect)                                                      \
    do {                                                                                           \
        const auto problems_ = ::brelk::faults::checkRun((before), (after), (run), (expect));      \
        QVERIFY2(problems_.empty(), ::brelk::faults::joined(problems_).constData());               \
    } while (false)

// Ends the process with a message should a case hang: a blocked open() or a read that never
// ends is not freed by any timer on the blocked thread.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) {
        std::signal(SIGALRM, [](int) {
            static const char text[] = "FAIL: the watchdog fired: the case hung\n";
            [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
            ::_exit(70);
        });
        ::alarm(seconds);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() { ::alarm(0); }
};

} // namespace brelk::faults
