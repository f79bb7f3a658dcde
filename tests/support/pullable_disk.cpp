// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pullable_disk.h"

#include "tests/support/mounts.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace brelk::testing {

PullableDisk::PullableDisk(const std::string& folder, std::string program, long flushMilliseconds,
                           long readMilliseconds)
    : program_(std::move(program)), flushMilliseconds_(flushMilliseconds),
      readMilliseconds_(readMilliseconds), image_(folder + "/disk.img"),
      served_(folder + "/served"), mountPoint_(folder + "/dest") {}

PullableDisk::~PullableDisk() {
    // Fast first: the unmount's own flushes and reads need not wait.
    fast();
    unmount();
    detach();
    runTool({"fusermount3", "-u", served_});
    server_.waitForFinished(10000);
}

std::string PullableDisk::make() {
    ::mkdir(served_.c_str(), 0700);
    ::mkdir(mountPoint_.c_str(), 0755);
    if (const ToolRun made = runTool({"truncate", "-s", "96M", image_}); !made.ok()) {
        return made.output;
    }
    // Its inode tables and journal written now, not by the kernel in the background, whose
    // flushes would wait on a slow disk.
    if (const ToolRun made = runTool(
            {"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image_});
        !made.ok()) {
        return made.output;
    }
    const QStringList arguments{QString::fromStdString(image_), QString::fromStdString(served_),
                                QString::number(flushMilliseconds_),
                                QString::number(readMilliseconds_)};
    server_.start(QString::fromStdString(program_), arguments);
    struct stat info {};
    for (int i = 0; i < 500 && ::stat((served_ + "/disk").c_str(), &info) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!S_ISREG(info.st_mode)) {
        return "the pullable file was not served";
    }
    return attachAndMount();
}

void PullableDisk::pull() {
    signal(SIGUSR1);
}

void PullableDisk::signal(int number) {
    // Never 0, which would signal this whole process group: a server that never started.
    if (const qint64 server = server_.processId(); server > 0) {
        ::kill(static_cast<pid_t>(server), number);
    }
}

void PullableDisk::slow() {
    signal(SIGHUP);
}

void PullableDisk::fast() {
    signal(SIGUSR2);
}

std::string PullableDisk::plugBackIn() {
    unmount();
    detach();
    fast();
    // After the pull the journal may need replaying and errors repairing, as on any stick.
    runTool({"e2fsck", "-fy", served_ + "/disk"});
    return attachAndMount();
}

std::string PullableDisk::attachAndMount() {
    const ToolRun attached = runTool({"losetup", "--find", "--show", served_ + "/disk"});
    if (!attached.ok()) {
        return attached.output;
    }
    device_ = attached.output.substr(0, attached.output.find('\n'));
    if (::mount(device_.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) != 0) {
        return "mount: " + std::string(std::strerror(errno));
    }
    mounted_ = true;
    return {};
}

void PullableDisk::unmount() {
    if (mounted_ && ::umount2(mountPoint_.c_str(), 0) != 0) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
}

void PullableDisk::detach() {
    if (!device_.empty()) {
        runTool({"losetup", "-d", device_});
        device_.clear();
    }
}

} // namespace brelk::testing
