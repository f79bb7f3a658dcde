// SPDX-License-Identifier: GPL-3.0-or-later
// The content digest's cost: its throughput over files in the page cache, and a copy of the
// same files' data (copyFileData, then one sync of the disk, as a sort syncs) with and without
// the digest taken on the way.
//   brelk_bench_digest FOLDER FILES BYTES ROUNDS NAME
// Prints "NAME digest MB/s", "NAME copy seconds", "NAME copy+digest seconds" and
// "NAME copy+digest/copy" (medians over the rounds, plain and digest copies alternating).
#include "platform/posix/content_digest.h"
#include "platform/posix/file_descriptor.h"
#include "platform/transfer/copy_file_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace brelk;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Taken by value, so sorting leaves the caller's figures in round order. An even count averages
// the two middle values: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, while {3, 1, 2} gives 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// perror adds the text for errno, so call this straight after the failing call, before another one
// can change errno. std::exit does not unwind the callers, and files already made stay on the
// disk.
[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

std::string named(const std::string& folder, std::size_t index) {
    return folder + "/f" + std::to_string(index);
}

void makeSources(const std::string& folder, std::size_t files, std::size_t bytes) {
    ::mkdir(folder.c_str(), 0755);
    std::string data(bytes, '\0');
    // A fixed seed gives the same bytes on every run, so runs can be compared. The state wraps
    // modulo 2^32 and its top byte is kept, as the low bits of such a generator repeat soonest.
    // The first step turns 7 into 3429651764, whose top byte is 204.
    std::uint32_t state = 7;
    for (char& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    for (std::size_t i = 0; i < files; ++i) {
        data[0] = static_cast<char>(i); // no two alike, should a disk share equal blocks
        const FileDescriptor fd(
            ::open(named(folder, i).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // One write has to take the whole buffer: a short write counts as a failure too.
        if (!fd.valid() ||
            ::write(fd.get(), data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            fail(named(folder, i));
        }
    }
    ::sync();
}

// Reads the files makeSources has just written. The digests themselves are dropped and only their
// success is checked; the time includes opening and closing each file.
double digestAll(const std::string& folder, std::size_t files) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < files; ++i) {
        const FileDescriptor fd(::open(named(folder, i).c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() || !digestOfDescriptor(fd.get())) {
            fail(named(folder, i));
        }
    }
    return secondsSince(start);
}

// Times one copy of all the sources into a new folder, then removes that folder, so that the next
// call's O_EXCL opens find no file in their way.
double copyAll(const std::string& from, const std::string& to, std::size_t files,
               std::uint64_t bytes, bool withDigest) {
    ::mkdir(to.c_str(), 0755);
    const auto start = Clock::now();
    DigestStream digest;
    for (std::size_t i = 0; i < files; ++i) {
        const FileDescriptor in(::open(named(from, i).c_str(), O_RDONLY | O_CLOEXEC));
        const FileDescriptor out(
            ::open(named(to, i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!in.valid() || !out.valid()) {
            fail(named(to, i));
        }
        // One stream serves all the files, so it starts afresh for each. A plain copy restarts it
        // as well and differs only in passing null below.
        digest.restart();
        if (!copyFileData(in.get(), out.get(), bytes, nullptr, false,
                          withDigest ? &digest : nullptr)) {
            fail(named(to, i));
        }
    }
    // Any descriptor on the file system will do for syncfs. It runs inside the timed part, so the
    // figure covers writing the data out, not just filling the page cache.
    const FileDescriptor folder(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::syncfs(folder.get()) != 0) {
        fail(to);
    }
    // Read before the clean-up, so that neither the unlinks nor the last sync are counted. That
    // sync keeps the removal's pending writes out of the next timing.
    const double seconds = secondsSince(start);
    for (std::size_t i = 0; i < files; ++i) {
        ::unlink(named(to, i).c_str());
    }
    ::rmdir(to.c_str());
    ::sync();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s FOLDER FILES BYTES ROUNDS NAME\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto files = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    const auto bytes = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    const int rounds = std::atoi(argv[4]);
    const std::string name = argv[5];
    const std::string sources = folder + "/src";
    makeSources(sources, files, bytes);
    std::vector<double> rates;
    std::vector<double> plain;
    std::vector<double> digested;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double total = static_cast<double>(files) * static_cast<double>(bytes);
        // Megabytes of 10^6 bytes: 100 files of 1000000 bytes digested in 0.05 s give 2000.
        rates.push_back(total / 1e6 / digestAll(sources, files));
        // Alternating which goes first, so that neither always meets a busier disk.
        const bool digestFirst = round % 2 == 1;
        const double a = copyAll(sources, folder + "/dst", files, bytes, digestFirst);
        const double b = copyAll(sources, folder + "/dst", files, bytes, !digestFirst);
        // Puts the two times back under their own names: in round 0 the plain copy ran first, so a
        // is without and b is with the digest; in round 1 it is the reverse.
        const double withDigest = digestFirst ? a : b;
        const double without = digestFirst ? b : a;
        plain.push_back(without);
        digested.push_back(withDigest);
        // Divided within the round, where both copies ran back to back; the median of these ratios
        // can differ from the ratio of the two medians.
        ratios.push_back(withDigest / without);
        std::fprintf(stderr, "  %s round %d: digest %.0f MB/s, copy %.3f s, with digest %.3f s\n",
                     name.c_str(), round + 1, rates.back(), without, withDigest);
    }
    for (std::size_t i = 0; i < files; ++i) {
        ::unlink(named(sources, i).c_str());
    }
    ::rmdir(sources.c_str());
    std::printf("%s digest MB/s: %.0f\n", name.c_str(), median(rates));
    std::printf("%s copy seconds: %.3f\n", name.c_str(), median(plain));
    std::printf("%s copy+digest seconds: %.3f\n", name.c_str(), median(digested));
    std::printf("%s copy+digest/copy: %.3f\n", name.c_str(), median(ratios));
    return 0;
}
