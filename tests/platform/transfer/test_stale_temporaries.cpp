// SPDX-License-Identifier: GPL-3.0-or-later
// The names of hidden temporaries say whose they are, so that only a dead process's are
// removed: one that ended, one whose pid now holds another process, one of an earlier boot.
#include "platform/transfer/stale_temporaries.h"

#include "platform/posix/file_descriptor.h"
#include "tests/support/files.h"

#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelk;
using brelk::testing::TestTree;

namespace {

// A child process that waits until it is ended.
class ChildProcess {
public:
    ChildProcess() {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }
    void end() {
        if (!ended_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ended_ = true;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

const std::string kUnknown(12, '0');

bool knowsItsMachine() {
    const TemporaryOwner own = currentTemporaryOwner();
    return own.machine != kUnknown && own.boot != kUnknown && own.pidNamespace != 0;
}

} // namespace

class TestStaleTemporaries : public QObject {
    Q_OBJECT
private slots:
    void nameReadsBack();
    void namesOfOtherFormsAreNobodys();
    void endedProcessIsStale();
    void pidOfALaterProcessIsStale();
    void earlierBootIsStale();
    void otherMachineOrNamespaceIsKept();
    void onlyStaleFilesAreRemoved();
};

void TestStaleTemporaries::nameReadsBack() {
    const TemporaryOwner own = currentTemporaryOwner();
    QCOMPARE(own.pid, ::getpid());
    const std::string name = temporaryName(own, "aB3xY9");
    QVERIFY(name.rfind(".brelk-", 0) == 0);
    QVERIFY(name.size() > 5 && name.substr(name.size() - 5) == ".part");
    const std::optional<TemporaryOwner> read = ownerOfTemporary(name);
    QVERIFY(read.has_value());
    QCOMPARE(read->machine, own.machine);
    QCOMPARE(read->boot, own.boot);
    QCOMPARE(read->pidNamespace, own.pidNamespace);
    QCOMPARE(read->pid, own.pid);
    QCOMPARE(read->start, own.start);
    QVERIFY(!isStaleTemporary(name)); // this process runs
}

void TestStaleTemporaries::namesOfOtherFormsAreNobodys() {
    const TemporaryOwner own = currentTemporaryOwner();
    const std::string full = temporaryName(own, "abc");
    for (const std::string& name :
         {std::string(".brelk-aB3xY9.part"), std::string("IMG_0001.jpg"),
          std::string(".brelk-.part"), full.substr(0, full.size() - 5), full + ".jpg",
          temporaryName(own, ""), temporaryName(own, "a-b"),
          std::string(".brelk-ABCDEF012345-") + own.boot + "-1-1-1-x.part",
          std::string(".brelk-") + own.machine + "-" + own.boot + "-1-x-1-abc.part"}) {
        QVERIFY2(!ownerOfTemporary(name).has_value(), name.c_str());
        QVERIFY2(!isStaleTemporary(name), name.c_str());
    }
}

void TestStaleTemporaries::endedProcessIsStale() {
    if (!knowsItsMachine()) {
        QSKIP("no machine id, boot id or pid namespace to be read here");
    }
    ChildProcess child;
    QVERIFY(child.pid() > 0);
    const std::optional<TemporaryOwner> owner = runningTemporaryOwner(child.pid());
    QVERIFY(owner.has_value());
    const std::string name = temporaryName(*owner, "abcdef");
    QVERIFY(!isStaleTemporary(name)); // it runs
    child.end();
    QVERIFY(!runningTemporaryOwner(child.pid()).has_value());
    QVERIFY(isStaleTemporary(name));
}

void TestStaleTemporaries::pidOfALaterProcessIsStale() {
    if (!knowsItsMachine()) {
        QSKIP("no machine id, boot id or pid namespace to be read here");
    }
    // This process's pid, as an earlier process that had it would have written it.
    TemporaryOwner earlier = currentTemporaryOwner();
    QVERIFY(earlier.start > 0);
    earlier.start -= 1;
    QVERIFY(isStaleTemporary(temporaryName(earlier, "abcdef")));
}

void TestStaleTemporaries::earlierBootIsStale() {
    if (!knowsItsMachine()) {
        QSKIP("no machine id, boot id or pid namespace to be read here");
    }
    TemporaryOwner earlier = currentTemporaryOwner();
    earlier.boot = earlier.boot == "0123456789ab" ? "ba9876543210" : "0123456789ab";
    QVERIFY(isStaleTemporary(temporaryName(earlier, "abcdef")));
    // Whatever its pid and namespace: every process of that boot ended with it.
    earlier.pid = 1;
    earlier.pidNamespace = 12345;
    QVERIFY(isStaleTemporary(temporaryName(earlier, "abcdef")));
}

void TestStaleTemporaries::otherMachineOrNamespaceIsKept() {
    if (!knowsItsMachine()) {
        QSKIP("no machine id, boot id or pid namespace to be read here");
    }
    ChildProcess child;
    const std::optional<TemporaryOwner> running = runningTemporaryOwner(child.pid());
    QVERIFY(running.has_value());
    TemporaryOwner gone = *running;
    child.end();
    // Another machine sharing the disk (a NAS, a stick moved between two): its boot and
    // its pids are none of ours to judge.
    TemporaryOwner otherMachine = gone;
    otherMachine.machine = gone.machine == "0123456789ab" ? "ba9876543210" : "0123456789ab";
    QVERIFY(!isStaleTemporary(temporaryName(otherMachine, "abcdef")));
    otherMachine.boot = gone.boot == "0123456789ab" ? "ba9876543210" : "0123456789ab";
    QVERIFY(!isStaleTemporary(temporaryName(otherMachine, "abcdef")));
    // A machine whose id could not be read: the same.
    TemporaryOwner unknown = gone;
    unknown.machine = kUnknown;
    QVERIFY(!isStaleTemporary(temporaryName(unknown, "abcdef")));
    // Another pid namespace of this boot (a container): its pid is not ours to look up.
    TemporaryOwner container = gone;
    container.pidNamespace += 1;
    QVERIFY(!isStaleTemporary(temporaryName(container, "abcdef")));
    QVERIFY(isStaleTemporary(temporaryName(gone, "abcdef")));
}

void TestStaleTemporaries::onlyStaleFilesAreRemoved() {
    if (!knowsItsMachine()) {
        QSKIP("no machine id, boot id or pid namespace to be read here");
    }
    TestTree tree;
    QVERIFY(tree.isValid());
    ChildProcess child;
    const std::optional<TemporaryOwner> live = runningTemporaryOwner(child.pid());
    QVERIFY(live.has_value());
    TemporaryOwner dead = currentTemporaryOwner();
    dead.boot = dead.boot == "0123456789ab" ? "ba9876543210" : "0123456789ab";

    const std::string stale1 = temporaryName(dead, "aaaaaa");
    const std::string stale2 = temporaryName(dead, "bbbbbb");
    const std::string staleFolder = temporaryName(dead, "cccccc");
    const std::string staleLink = temporaryName(dead, "dddddd");
    const std::string own = temporaryName(currentTemporaryOwner(), "eeeeee");
    const std::string liveOnes = temporaryName(*live, "ffffff");
    QVERIFY(tree.file(stale1, "data"));
    QVERIFY(tree.file(stale2));
    QVERIFY(testing::makeFolder(tree.path(staleFolder)));
    QVERIFY(tree.file("victim.jpg", "theirs"));
    QVERIFY(testing::makeLink("victim.jpg", tree.path(staleLink)));
    QVERIFY(tree.file(own, "ours"));
    QVERIFY(tree.file(liveOnes, "a live one's"));
    QVERIFY(tree.file(".brelk-aB3xY9.part", "an earlier version's"));
    QVERIFY(tree.file("photo.jpg", "a photo"));

    const FileDescriptor folder(::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(folder.valid());
    QCOMPARE(removeStaleTemporaries(folder.get()), std::size_t{2});
    QVERIFY(!tree.exists(stale1));
    QVERIFY(!tree.exists(stale2));
    QVERIFY(tree.exists(staleFolder));
    QVERIFY(tree.exists(staleLink));
    QCOMPARE(tree.read("victim.jpg"), std::string("theirs"));
    QCOMPARE(tree.read(own), std::string("ours"));
    QCOMPARE(tree.read(liveOnes), std::string("a live one's"));
    QVERIFY(tree.exists(".brelk-aB3xY9.part"));
    QVERIFY(tree.exists("photo.jpg"));

    // Once the live one has ended, its temporary goes too.
    child.end();
    QCOMPARE(removeStaleTemporaries(folder.get()), std::size_t{1});
    QVERIFY(!tree.exists(liveOnes));
    QVERIFY(tree.exists(own));
}

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "test_stale_temporaries.moc"
