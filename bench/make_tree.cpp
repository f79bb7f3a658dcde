// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a synthetic tree for the benchmarks:
//   brelk_bench_tree ROOT FOLDERS FILES BYTES [DAYS]
//   brelk_bench_tree chain ROOT LEVELS
// ROOT gets about sqrt(FOLDERS) top folders, each with subfolders, FOLDERS in all; FILES files
// of BYTES bytes each are dealt round-robin over the folders, with a handful of extensions and
// modification dates spread over DAYS days (default 40), so that a sort by date makes several
// year/month/day folders. Each file's content is its own (its number in its first bytes), as a
// card's photos are. A chain is LEVELS folders "d" each inside the one before, with an
// empty file f.txt at every thousandth level and at the bottom.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "brelk_bench_tree: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

// Each level is made relative to the one above: the whole path soon passes PATH_MAX.
int makeChain(const std::string& root, long levels) {
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail("mkdir", root);
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (long level = 0; fd >= 0; ++level) {
        if (level % 1000 == 0 || level == levels) {
            const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file < 0) {
                return fail("create", "f.txt");
            }
            ::close(file);
        }
        if (level == levels) {
            ::close(fd);
            return 0;
        }
        if (::mkdirat(fd, "d", 0755) != 0 && errno != EEXIST) {
            return fail("mkdir", "d");
        }
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fail("open", "d");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "chain") == 0) {
        return makeChain(argv[2], std::atol(argv[3]));
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ROOT FOLDERS FILES BYTES [DAYS] | chain ROOT LEVELS\n",
                     argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const long folders = std::max(1L, std::atol(argv[2]));
    const long files = std::atol(argv[3]);
    const long bytes = std::atol(argv[4]);
    const long days = argc > 5 ? std::max(1L, std::atol(argv[5])) : 40;

    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail("mkdir", root);
    }
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        return fail("open", root);
    }
    // Folder k: top folder k / perTop, and below it, subfolder k % perTop (subfolder 0 is the
    // top folder itself).
    const long perTop = std::max(1L, static_cast<long>(std::ceil(std::sqrt(double(folders)))));
    std::vector<int> folderFds;
    folderFds.reserve(static_cast<std::size_t>(folders));
    int topFd = -1;
    char name[64];
    for (long k = 0; k < folders; ++k) {
        if (k % perTop == 0) {
            std::snprintf(name, sizeof name, "top%04ld", k / perTop);
            if (::mkdirat(rootFd, name, 0755) != 0 && errno != EEXIST) {
                return fail("mkdir", name);
            }
            topFd = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (topFd < 0) {
                return fail("open", name);
            }
            folderFds.push_back(topFd);
            continue;
        }
        std::snprintf(name, sizeof name, "sub%04ld", k % perTop);
        if (::mkdirat(topFd, name, 0755) != 0 && errno != EEXIST) {
            return fail("mkdir", name);
        }
        const int fd = ::openat(topFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return fail("open", name);
        }
        folderFds.push_back(fd);
    }

    static const char* const kExtensions[] = {"jpg", "png", "txt", "doc", "mp3", "pdf"};
    std::vector<char> content(static_cast<std::size_t>(std::max(0L, bytes)));
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    const std::time_t base = 1'700'000'000; // 2023-11-14
    for (long i = 0; i < files; ++i) {
        const int folderFd = folderFds[static_cast<std::size_t>(i % folders)];
        std::snprintf(name, sizeof name, "file%07ld.%s", i, kExtensions[i % 6]);
        const int fd =
            ::openat(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            return fail("create", name);
        }
        // Its number first: no two files of the tree are identical twins.
        std::snprintf(name, sizeof name, "%07ld\n", i);
        std::memcpy(content.data(), name, std::min(content.size(), std::strlen(name)));
        std::snprintf(name, sizeof name, "file%07ld.%s", i, kExtensions[i % 6]);
        for (std::size_t done = 0; done < content.size();) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0) {
                return fail("write", name);
            }
            done += static_cast<std::size_t>(n);
        }
        const std::time_t when = base + (i % days) * 86400 + 3600 * 12;
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        if (::futimens(fd, times) != 0) {
            return fail("futimens", name);
        }
        ::close(fd);
    }
    return 0;
}
