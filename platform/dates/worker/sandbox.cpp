// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/sandbox.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace brelk {

namespace {

// Address and Thread Sanitizer map terabytes of shadow memory: no memory limit fits them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kShadowMemory = true;
#else
constexpr bool kShadowMemory = false;
#endif

// Sets the soft and the hard limit alike, so an unprivileged process can't raise it again.
void limit(int resource, rlim_t value) {
    const rlimit bound{value, value};
    ::setrlimit(resource, &bound);
}

// libseccomp returns errors as negative errno values, hence the sign change for strerror.
std::string seccompFailure(const char* step, int result) {
    return std::string(step) + ": " + std::strerror(-result);
}

std::string installFilter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr) {
        return "seccomp_init failed";
    }
    int result = 0;
    const auto allow = [&](int call) {
        if (result == 0) {
            result = ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
        }
    };
    const auto allowIf = [&](int call, scmp_arg_cmp condition) {
        if (result == 0) {
            result = ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, condition);
        }
    };
    // Reading what it holds, talking on its socket, and what the C and C++ runtimes need.
    for (const int call : {SCMP_SYS(read),
                           SCMP_SYS(pread64),
                           SCMP_SYS(readv),
                           SCMP_SYS(lseek),
                           SCMP_SYS(fstat),
                           SCMP_SYS(recvmsg),
                           SCMP_SYS(sendmsg),
                           SCMP_SYS(sendto),
                           SCMP_SYS(recvfrom),
                           SCMP_SYS(close),
                           SCMP_SYS(munmap),
                           SCMP_SYS(mremap),
                           SCMP_SYS(brk),
                           SCMP_SYS(madvise),
                           SCMP_SYS(futex),
                           SCMP_SYS(exit),
                           SCMP_SYS(exit_group),
                           SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(clock_gettime),
                           SCMP_SYS(gettimeofday),
                           SCMP_SYS(getpid),
                           SCMP_SYS(gettid),
                           SCMP_SYS(getrandom),
                           SCMP_SYS(sched_yield),
                           SCMP_SYS(restart_syscall),
                           SCMP_SYS(sigaltstack)}) {
        allow(call);
    }
    // Writing only to stderr, where a sanitizer reports.
    allowIf(SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO));
    // Status only of what it holds: fstat alone (statusOfHeld). newfstatat, statx and the rest
    // stay refused, although glibc's fstat() is newfstatat(fd, "", AT_EMPTY_PATH): a filter sees
    // the path's address, never its bytes, and AT_EMPTY_PATH names the descriptor only when the
    // path is empty, so newfstatat(AT_FDCWD, "/any/path", AT_EMPTY_PATH) would pass a rule on the
    // flag. Nor would a rule on the address of a known "" hold: mprotect may make it writable.
    // No timers and no limits either (setitimer, timer_create, setrlimit, prlimit64): the
    // keeper measures each file's CPU time on the reader's clock, which the reader cannot stop.
    // Memory, never executable.
    allowIf(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    allowIf(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // abort() signals itself, and only itself.
    allowIf(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())));
    if (result != 0) {
        ::seccomp_release(filter);
        return seccompFailure("seccomp_rule_add", result);
    }
    result = ::seccomp_load(filter); // sets no_new_privs first
    ::seccomp_release(filter);
    return result == 0 ? std::string() : seccompFailure("seccomp_load", result);
}

} // namespace

int statusOfHeld(int fd, struct stat& info) {
    return static_cast<int>(::syscall(SYS_fstat, fd, &info));
}

SandboxGaps lockDownDateReader(const SandboxLimits& limits) {
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_NOFILE, 16);
    limit(RLIMIT_NPROC, 0);
    if (!kShadowMemory) {
        limit(RLIMIT_AS, limits.memoryBytes);
    }
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    SandboxGaps gaps;
    gaps.seccomp = installFilter();
    return gaps;
}

} // namespace brelk
