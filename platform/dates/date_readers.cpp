// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/date_readers.h"

#include "core/debug_log.h"
#include "core/slow_disk.h"
#include "platform/dates/date_protocol.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"
#include "platform/posix/usable_cores.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace brelk {

namespace {

using Clock = std::chrono::steady_clock;
using CpuTime = std::chrono::nanoseconds;

// O_NONBLOCK: a FIFO in the list must not hang the sort. A path too long for one call is
// opened from its folder.
int openForReading(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) {
        return fd;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return -1;
    }
    const FileDescriptor folder(openFolder(path.substr(0, slash + 1), O_PATH));
    if (folder.get() < 0) {
        return -1;
    }
    return ::openat(folder.get(), path.c_str() + slash + 1, kFlags);
}

int cores() {
    return static_cast<int>(usableCores());
}

// The CPU time a process has taken, read on its clock from here: nothing it does can stop it.
std::optional<CpuTime> cpuTimeOn(clockid_t clock) {
    timespec taken{};
    if (::clock_gettime(clock, &taken) != 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(taken.tv_sec) + CpuTime(taken.tv_nsec);
}

class ReaderProcess;

} // namespace

struct DateReaders::State {
    struct Job {
        std::uint64_t key;
        std::string path;
    };
    struct Entry {
        std::string path;
        std::optional<TakenDate> date;
    };

    DateReaderOptions options;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<Job> queue;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::vector<std::thread> feeders;
    std::vector<pid_t> live;
    bool stopping = false;
    int started = 0;
    std::int64_t filesRead = 0;
    Clock::duration timeReading{};

    void queueFile(std::uint64_t key, const std::string& path, bool first);
    void addFeeder();
    void feed();
    TakenDate readOne(ReaderProcess& reader, const std::string& path);
};

namespace {

// One reader process and its end of the socket.
class ReaderProcess {
public:
    explicit ReaderProcess(DateReaders::State& state) : state_(state) {}
    ~ReaderProcess() { stop(); }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int socket() const { return socket_.get(); }
    std::uint32_t nextSerial() { return ++serial_; }

    bool start() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            return false;
        }
        FileDescriptor ours(ends[0]);
        // Above 3, so that the child's dup2 to 3 always makes a new descriptor without CLOEXEC.
        const FileDescriptor theirs(::fcntl(ends[1], F_DUPFD_CLOEXEC, 10));
        ::close(ends[1]);
        if (!theirs.valid()) {
            return false;
        }
        const DateReaderOptions& options = state_.options;
        const std::string memory =
            std::to_string(std::max<std::uint64_t>(1, options.memoryBytes >> 20));
        char* const argv[] = {const_cast<char*>(options.program.c_str()),
                              const_cast<char*>(memory.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, theirs.get(), 3);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Signals at their defaults and none blocked, whatever this one ignores or blocks: a
        // reader's own faults end it.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigset_t none;
        ::sigfillset(&defaults);
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        // A process group of its own: Ctrl-C in the terminal that started the sort reaches the
        // sort, which stops between files, and not the reader of the file being sorted, whose
        // death would send that file by its modification date.
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                    POSIX_SPAWN_SETPGROUP);
        pid_t pid = 0;
        const int spawned =
            ::posix_spawn(&pid, options.program.c_str(), &actions, &attributes, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            BRELK_DEBUG(Dates) << "date reader " << options.program
                               << " could not be started (errno " << spawned << ")";
            return false;
        }
        pid_ = pid;
        socket_ = std::move(ours);
        serial_ = 0;
        {
            const std::lock_guard lock(state_.mutex);
            ++state_.started;
            state_.live.push_back(pid);
            if (state_.stopping) {
                ::kill(pid, SIGKILL);
            }
        }
        // The CPU time it takes to start and lock itself down is no file's.
        if (::clock_getcpuclockid(pid, &cpuClock_) != 0 ||
            !answerArrives(Clock::now() + options.wallPerFile, std::nullopt) ||
            !receiveReaderReady(socket_.get()) || !markCpuTime()) {
            BRELK_DEBUG(Dates) << "date reader " << pid << " did not get ready; stopped";
            stop();
            return false;
        }
        BRELK_DEBUG(Dates) << "date reader " << pid << " started and locked down";
        return true;
    }

    // Waits for the reader's next message until `deadline` and, with `cpu`, until the reader has
    // taken that much CPU time since its last answer; false past either, or on an error. A
    // message already there is taken whatever the limits. The limit is kept here, not by a
    // timer in the reader, which a reader taken over could stop. A reader has one thread (its
    // filter refuses clone): it takes no more CPU time than passes on the wall clock, so the wait
    // goes in slices of the CPU time left.
    bool answerArrives(Clock::time_point deadline, std::optional<CpuTime> cpu) {
        Clock::duration slice{};
        for (;;) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
            pollfd watched{socket_.get(), POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(0, wait)));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            slice = deadline - Clock::now();
            if (slice <= Clock::duration::zero()) {
                return false;
            }
            if (cpu) {
                const std::optional<CpuTime> taken = cpuTimeOn(cpuClock_);
                if (!taken || *taken - cpuMark_ >= *cpu) {
                    return false;
                }
                slice = std::min<Clock::duration>(slice, cpuMark_ + *cpu - *taken);
            }
        }
    }

    // After an answer: the CPU time the reader takes from now on is its next file's.
    bool markCpuTime() {
        const std::optional<CpuTime> taken = cpuTimeOn(cpuClock_);
        if (taken) {
            cpuMark_ = *taken;
        }
        return taken.has_value();
    }

    // Readers keep nothing: ending one is always a kill.
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        {
            const std::lock_guard lock(state_.mutex);
            std::erase(state_.live, pid_);
            ::kill(pid_, SIGKILL);
        }
        socket_.reset();
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

private:
    DateReaders::State& state_;
    pid_t pid_ = 0;
    FileDescriptor socket_;
    std::uint32_t serial_ = 0;
    clockid_t cpuClock_{};
    CpuTime cpuMark_{};
};

} // namespace

TakenDate DateReaders::State::readOne(ReaderProcess& reader, const std::string& path) {
    // What it is (a folder, a FIFO) the reader finds out: on a network share every call here is
    // a round trip.
    FileDescriptor file(openForReading(path));
    if (!file.valid()) {
        return TakenDate::unreadable();
    }
    if (!reader.running() && !reader.start()) {
        return TakenDate::unreadable();
    }
    const std::uint32_t serial = reader.nextSerial();
    if (!sendDateRequest(reader.socket(), serial, file.get())) {
        reader.stop();
        return TakenDate::unreadable();
    }
    file.reset();
    if (!reader.answerArrives(Clock::now() + options.wallPerFile, options.cpuPerFile)) {
        BRELK_DEBUG(Dates) << "date reader " << reader.pid()
                           << " killed: no answer within its time limits (CPU "
                           << options.cpuPerFile.count() << " ms, wall "
                           << options.wallPerFile.count()
                           << " ms) or its socket failed; unreadable: " << path;
        reader.stop(); // crashed, hung or spun
        return TakenDate::unreadable();
    }
    const std::optional<TakenDate> date = receiveDateReply(reader.socket(), serial);
    if (!date) {
        BRELK_DEBUG(Dates) << "date reader " << reader.pid()
                           << " killed: its answer was none a reader gives; unreadable: " << path;
        reader.stop(); // crashed, or said something it shouldn't
        return TakenDate::unreadable();
    }
    if (!reader.markCpuTime()) {
        reader.stop();
    }
    return *date;
}

void DateReaders::State::feed() {
    ReaderProcess reader(*this);
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping) {
            break;
        }
        const Job job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        const Clock::time_point began = Clock::now();
        const TakenDate date = readOne(reader, job.path);
        lock.lock();
        ++filesRead;
        timeReading += Clock::now() - began;
        const auto entry = entries.find(job.key);
        if (entry != entries.end() && entry->second.path == job.path && !entry->second.date) {
            entry->second.date = date;
            done.notify_all();
        }
    }
    lock.unlock();
}

void DateReaders::State::addFeeder() {
    feeders.emplace_back([this] { feed(); });
}

void DateReaders::State::queueFile(std::uint64_t key, const std::string& path, bool first) {
    entries[key] = Entry{path, std::nullopt};
    if (first) {
        queue.push_front({key, path});
    } else {
        queue.push_back({key, path});
    }
    if (feeders.empty()) {
        const int readers = options.readers > 0 ? options.readers : cores();
        for (int i = 0; i < readers; ++i) {
            addFeeder();
        }
    }
    work.notify_one();
}

DateReaders::DateReaders(DateReaderOptions options) : state_(std::make_shared<State>()) {
    if (options.program.empty()) {
        options.program = installedDateReader();
    }
    if (options.maxReaders <= 0) {
        options.maxReaders = std::min(16, 4 * cores());
    }
    state_->options = std::move(options);
}

DateReaders::~DateReaders() {
    std::vector<std::thread> feeders;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        for (const pid_t pid : state_->live) {
            ::kill(pid, SIGKILL);
        }
        feeders = std::move(state_->feeders);
        state_->work.notify_all();
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
}

void DateReaders::expect(std::uint64_t key, const std::string& path) {
    const std::lock_guard lock(state_->mutex);
    state_->queueFile(key, path, false);
}

std::optional<TakenDate> DateReaders::take(std::uint64_t key, const std::string& path,
                                           const std::function<bool()>& keepWaiting) {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    auto entry = state.entries.find(key);
    if (entry == state.entries.end() || entry->second.path != path) {
        state.queueFile(key, path, true);
    }
    constexpr auto kSlice = std::chrono::milliseconds(50);
    // The caller is asked at least once a slice, also while other rows' dates keep arriving.
    Clock::time_point asked = Clock::now();
    for (;;) {
        entry = state.entries.find(key);
        if (entry->second.date) {
            const TakenDate date = *entry->second.date;
            state.entries.erase(entry);
            return date;
        }
        if (state.done.wait_until(lock, asked + kSlice) == std::cv_status::no_timeout) {
            continue;
        }
        asked = Clock::now();
        // Files that each take long, as on a network share where opening one is a few round
        // trips (a local file takes a fraction of a millisecond): more readers, while there is
        // work for them.
        const bool slowFiles =
            SlowDisk::slowFiles(state.timeReading, static_cast<std::uint64_t>(state.filesRead));
        if (slowFiles && state.queue.size() > 1 &&
            static_cast<int>(state.feeders.size()) < state.options.maxReaders) {
            state.addFeeder();
        }
        lock.unlock();
        const bool goOn = keepWaiting();
        lock.lock();
        if (!goOn) {
            return std::nullopt;
        }
    }
}

std::size_t DateReaders::pending() const {
    const std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

int DateReaders::readersStarted() const {
    const std::lock_guard lock(state_->mutex);
    return state_->started;
}

} // namespace brelk
