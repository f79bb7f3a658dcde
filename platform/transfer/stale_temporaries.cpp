// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/stale_temporaries.h"

#include "platform/posix/folder_entries.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

constexpr std::size_t kIdDigits = 12;
const std::string kPrefix = ".brelk-";
const std::string kSuffix = ".part";
const std::string kUnknownId(kIdDigits, '0');

// The first 12 hex digits of the id in `path` (dashes left out), or zeros.
std::string idDigits(const char* path) {
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    std::string digits;
    for (const char c : text) {
        if (digits.size() == kIdDigits) {
            break;
        }
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            digits += c;
        } else if (c >= 'A' && c <= 'F') {
            digits += static_cast<char>(c - 'A' + 'a');
        } else if (c != '-') {
            return kUnknownId;
        }
    }
    return digits.size() == kIdDigits ? digits : kUnknownId;
}

std::string machineId() {
    std::string id = idDigits("/etc/machine-id");
    return id != kUnknownId ? id : idDigits("/var/lib/dbus/machine-id");
}

std::uint64_t pidNamespace() {
    struct stat info {};
    return ::stat("/proc/self/ns/pid", &info) == 0 ? static_cast<std::uint64_t>(info.st_ino) : 0;
}

// The start time of process `pid` in clock ticks since boot, if it runs and can be read.
std::optional<std::uint64_t> startTimeOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // The command's name, in parentheses, may hold spaces and parentheses itself: the fields
    // are counted from the last ')'. The start time is field 22, the 20th after it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::size_t at = close + 1;
    for (int field = 3; field < 22; ++field) {
        at = line.find(' ', at + 1);
        if (at == std::string::npos) {
            return std::nullopt;
        }
    }
    std::uint64_t start = 0;
    const char* first = line.data() + at + 1;
    const char* last = line.data() + line.size();
    const auto [end, error] = std::from_chars(first, last, start);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return start;
}

// The parts of the machine and the boot, the same for every process of one boot.
struct Boot {
    std::string machine = machineId();
    std::string boot = idDigits("/proc/sys/kernel/random/boot_id");
    std::uint64_t pidNamespace = brelk::pidNamespace();
};

const Boot& thisBoot() {
    static const Boot boot;
    return boot;
}

bool isHex(const std::string& text) {
    return text.size() == kIdDigits &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

template <typename Number> bool readNumber(const std::string& text, Number& number) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

TemporaryOwner currentTemporaryOwner() {
    // Worked out again in a forked process, whose pid and start time are its own.
    static std::mutex mutex;
    static TemporaryOwner cached;
    const std::lock_guard lock(mutex);
    if (cached.pid != ::getpid()) {
        const std::optional<TemporaryOwner> own = runningTemporaryOwner(::getpid());
        cached = own ? *own : TemporaryOwner{kUnknownId, kUnknownId, 0, ::getpid(), 0};
    }
    return cached;
}

std::optional<TemporaryOwner> runningTemporaryOwner(pid_t pid) {
    const std::optional<std::uint64_t> start = startTimeOf(pid);
    if (!start) {
        return std::nullopt;
    }
    const Boot& boot = thisBoot();
    return TemporaryOwner{boot.machine, boot.boot, boot.pidNamespace, pid, *start};
}

std::string temporaryName(const TemporaryOwner& owner, const std::string& random) {
    return kPrefix + owner.machine + '-' + owner.boot + '-' + std::to_string(owner.pidNamespace) +
           '-' + std::to_string(owner.pid) + '-' + std::to_string(owner.start) + '-' + random +
           kSuffix;
}

std::optional<TemporaryOwner> ownerOfTemporary(const std::string& name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.rfind(kPrefix, 0) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return std::nullopt;
    }
    const std::string middle =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t dash = middle.find('-'); dash != std::string::npos;
         dash = middle.find('-', from)) {
        parts.push_back(middle.substr(from, dash - from));
        from = dash + 1;
    }
    parts.push_back(middle.substr(from));
    TemporaryOwner owner;
    if (parts.size() != 6 || !isHex(parts[0]) || !isHex(parts[1]) ||
        !readNumber(parts[2], owner.pidNamespace) || !readNumber(parts[3], owner.pid) ||
        !readNumber(parts[4], owner.start) || parts[5].empty()) {
        return std::nullopt;
    }
    owner.machine = parts[0];
    owner.boot = parts[1];
    return owner;
}

bool isStaleTemporary(const std::string& name) {
    const std::optional<TemporaryOwner> owner = ownerOfTemporary(name);
    const Boot& boot = thisBoot();
    if (!owner || owner->machine == kUnknownId || owner->machine != boot.machine ||
        owner->boot == kUnknownId || boot.boot == kUnknownId) {
        return false; // another machine's, or whose boot can't be told
    }
    if (owner->boot != boot.boot) {
        return true; // every process of an earlier boot has ended
    }
    if (owner->pidNamespace == 0 || owner->pidNamespace != boot.pidNamespace || owner->pid <= 0) {
        return false; // its pid means another process here
    }
    if (::kill(owner->pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    // The pid runs: the owner only if it started when the owner did. A process hidden from us
    // (a /proc mounted with hidepid) can't be told apart, and is taken for the owner.
    const std::optional<std::uint64_t> start = startTimeOf(owner->pid);
    return start && *start != owner->start;
}

std::size_t removeStaleTemporaries(int folderFd) {
    // Named first, removed after: a folder is not changed while it is read.
    std::vector<std::string> stale;
    {
        FolderEntries folder(
            FileDescriptor(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (!folder.valid()) {
            return 0;
        }
        while (const dirent* entry = folder.next()) {
            const std::string name = entry->d_name;
            if (name.rfind(kPrefix, 0) == 0 && isStaleTemporary(name)) {
                stale.push_back(name);
            }
        }
    }
    std::size_t removed = 0;
    for (const std::string& name : stale) {
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && ::unlinkat(folderFd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace brelk
