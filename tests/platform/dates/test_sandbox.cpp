// SPDX-License-Identifier: GPL-3.0-or-later
// The date reader's lock-down, in a child process locked down as a reader is: what a reader
// taken over would try is refused, what a sound one needs still works.
#include "platform/dates/worker/sandbox.h"
#include "tests/support/files.h"

#include <QTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/stat.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelk;
using brelk::testing::createFile;
using brelk::testing::TestTree;

namespace {

// Forks a child for each row, has it lock itself down, makes one system call there and compares
// the resulting errno with the one the row expects. The row names the call by an Attempt,
// attempt() turns that into the call itself, and attemptLockedDown() carries the outcome back
// through the child's exit status. The file is opened before the fork, so the child holds a
// descriptor it could not have opened itself. Work on that descriptor has to succeed, while paths,
// timers and limits have to end in EPERM.
enum class Attempt {
    StatusOfHeld,
    ReadHeld,
    StatusByPathWithEmptyPathFlag,
    StatusOfHeldByEmptyPath,
    StatxByPath,
    OpenByPath,
    SwitchOffProfilingTimer,
    MakeCpuTimer,
    SetCpuTimer,
    RaiseCpuLimit,
    RaiseCpuLimitOldCall,
};

// Raw system calls, so that no wrapper of the C library tries another call on a refusal.
long attempt(Attempt what, const char* path, int held) {
    struct stat info {};
    switch (what) {
    case Attempt::StatusOfHeld:
        // Not a raw newfstatat: that call with an empty path is itself refused below, so a held
        // file's status has to come through this helper.
        return statusOfHeld(held, info);
    case Attempt::ReadHeld: {
        char byte = 0;
        // pread returns the number of bytes, so 1 becomes the 0 of success. An empty file would
        // give 0 bytes and count as a failure, which is why the test's file has content.
        return ::pread(held, &byte, 1, 0) == 1 ? 0 : -1;
    }
    case Attempt::StatusByPathWithEmptyPathFlag:
        // With a path that is not empty the flag changes nothing and the kernel still looks the
        // path up. A filter that let the call through on seeing AT_EMPTY_PATH would fail here.
        return ::syscall(SYS_newfstatat, AT_FDCWD, path, &info, AT_EMPTY_PATH);
    case Attempt::StatusOfHeldByEmptyPath:
        return ::syscall(SYS_newfstatat, held, "", &info, AT_EMPTY_PATH);
    case Attempt::StatxByPath: {
        struct statx extended {};
        return ::syscall(SYS_statx, AT_FDCWD, path, AT_EMPTY_PATH, STATX_BASIC_STATS, &extended);
    }
    case Attempt::OpenByPath:
        return ::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    case Attempt::SwitchOffProfilingTimer: {
        // An all-zero value disarms an interval timer.
        const itimerval never{};
        return ::syscall(SYS_setitimer, ITIMER_PROF, &never, nullptr);
    }
    case Attempt::MakeCpuTimer: {
        // The raw call writes the kernel's timer id, an int, not the C library's timer_t.
        int timer = 0;
        return ::syscall(SYS_timer_create, CLOCK_PROCESS_CPUTIME_ID, nullptr, &timer);
    }
    case Attempt::SetCpuTimer: {
        const itimerspec never{};
        // Timer 0 was never made here. Without the filter the kernel would answer EINVAL, so EPERM
        // shows that the call was stopped before its arguments were looked at.
        return ::syscall(SYS_timer_settime, 0, 0, &never, nullptr);
    }
    case Attempt::RaiseCpuLimit: {
        const rlimit unbounded{RLIM_INFINITY, RLIM_INFINITY};
        return ::syscall(SYS_prlimit64, 0, RLIMIT_CPU, &unbounded, nullptr);
    }
    case Attempt::RaiseCpuLimitOldCall: {
        const rlimit unbounded{RLIM_INFINITY, RLIM_INFINITY};
        // A C library may route setrlimit() through prlimit64, so the older call is reached for
        // certain only by its number.
        return ::syscall(SYS_setrlimit, RLIMIT_CPU, &unbounded);
    }
    }
    return -1;
}

// The errno the attempt ended with in a locked-down child (0: it worked), or -1 when the child
// could not lock itself down or died.
int attemptLockedDown(Attempt what, const std::string& path, int held) {
    const pid_t child = ::fork();
    if (child == 0) {
        // An empty text means the filter is in place. 255 is kept for a failed lock-down; Linux
        // errno values are all below it, so the two can't be mixed up.
        if (!lockDownDateReader(SandboxLimits{}).seccomp.empty()) {
            ::_exit(255);
        }
        // Success is any result from 0 up, since openat would return a descriptor.
        const long result = attempt(what, path.c_str(), held);
        ::_exit(result >= 0 ? 0 : errno);
    }
    int status = 0;
    // A child killed by a signal has no exit status and gives -1 as well. No row expects -1, so a
    // filter that kills instead of refusing fails the test.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

// Lets QTest keep an Attempt in a data column; it has to stand at global scope, after the enum.
Q_DECLARE_METATYPE(Attempt)

class TestSandbox : public QObject {
    Q_OBJECT
private slots:
    void whatAReaderMayDo_data();
    void whatAReaderMayDo();
};

void TestSandbox::whatAReaderMayDo_data() {
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<int>("error");
    QTest::newRow("the status of a file it holds") << Attempt::StatusOfHeld << 0;
    QTest::newRow("reading a file it holds") << Attempt::ReadHeld << 0;
    QTest::newRow("any file's status by path, AT_EMPTY_PATH given")
        << Attempt::StatusByPathWithEmptyPathFlag << EPERM;
    QTest::newRow("newfstatat by an empty path: its address could hold any path")
        << Attempt::StatusOfHeldByEmptyPath << EPERM;
    QTest::newRow("statx by path") << Attempt::StatxByPath << EPERM;
    QTest::newRow("opening by path") << Attempt::OpenByPath << EPERM;
    QTest::newRow("its profiling timer switched off") << Attempt::SwitchOffProfilingTimer << EPERM;
    QTest::newRow("a CPU-time timer made") << Attempt::MakeCpuTimer << EPERM;
    QTest::newRow("a CPU-time timer set") << Attempt::SetCpuTimer << EPERM;
    QTest::newRow("its CPU limit raised") << Attempt::RaiseCpuLimit << EPERM;
    QTest::newRow("its CPU limit raised by setrlimit") << Attempt::RaiseCpuLimitOldCall << EPERM;
}

void TestSandbox::whatAReaderMayDo() {
    QFETCH(Attempt, attempt);
    QFETCH(int, error);
    const TestTree tree;
    // Only its owner may read it; the test runs as root, whom no permission stops.
    const std::string secret = tree.path("secret");
    QVERIFY(createFile(secret, "not for readers", 0, 0600));
    // O_CLOEXEC acts on exec, not on fork, so the child still has this descriptor.
    const int held = ::open(secret.c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(attemptLockedDown(attempt, secret, held), error);
    ::close(held);
}

QTEST_GUILESS_MAIN(TestSandbox)
#include "test_sandbox.moc"
