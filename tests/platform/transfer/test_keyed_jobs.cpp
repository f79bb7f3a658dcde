// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs by key: one key's jobs in order, one at a time; different keys at once.
#include "platform/transfer/keyed_jobs.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

using namespace brelk;

class TestKeyedJobs : public QObject {
    Q_OBJECT
private slots:
    void oneKeyRunsInOrderOneAtATime();
    void otherKeysRunAtOnce();
    void postWaitsWhileTooManyAreQueued();
    void everyJobRunsAndWaitSeesItDone_data();
    void everyJobRunsAndWaitSeesItDone();
};

void TestKeyedJobs::oneKeyRunsInOrderOneAtATime() {
    std::mutex mutex;
    std::map<std::string, std::vector<int>> seen;
    std::map<std::string, std::atomic<int>> running;
    // Every counter exists before the first post: jobs only look them up with at(), so the map
    // itself doesn't change while threads read it.
    for (const char* key : {"a", "b", "c"}) {
        running[key] = 0;
    }
    std::atomic<bool> overlapped{false};
    {
        KeyedJobs jobs(8, 16);
        for (int i = 0; i < 300; ++i) {
            const std::string key = i % 3 == 0 ? "a" : (i % 3 == 1 ? "b" : "c");
            jobs.post(key, [&, key, i] {
                if (++running.at(key) != 1) {
                    overlapped = true;
                }
                std::this_thread::yield();
                {
                    // Jobs of different keys share this map, and seen[key] may insert, so the lock
                    // covers more than one key's vector.
                    const std::lock_guard lock(mutex);
                    seen[key].push_back(i);
                }
                --running.at(key);
            });
        }
        jobs.wait();
        for (const auto& [key, order] : seen) {
            QCOMPARE(order.size(), std::size_t{100});
            QVERIFY2(std::is_sorted(order.begin(), order.end()), key.c_str());
        }
    }
    QVERIFY(!overlapped);
}

// Two jobs of other keys, each waiting until the other has started: they finish only if they
// run side by side.
void TestKeyedJobs::otherKeysRunAtOnce() {
    std::atomic<int> started{0};
    std::atomic<int> metTheOther{0};
    const auto job = [&] {
        ++started;
        // The deadline turns a hang into a failure: run one after the other, the first job gives
        // up with started at 1 and adds 0, the second adds 1, and the total is 1 instead of 2.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        metTheOther += started == 2 ? 1 : 0;
    };
    KeyedJobs jobs(2, 4);
    jobs.post("one", job);
    jobs.post("two", job);
    jobs.wait();
    QCOMPARE(metTheOther.load(), 2);
}

namespace {

// Whether the thread `tid` of this process sleeps in a futex inside `object`: on one of its locks
// or conditions. /proc shows a sleeping thread's system call and its arguments, the futex's
// address first.
template <class T> bool waitsInside(pid_t tid, const T& object) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    std::uintptr_t address = 0;
    if (!(file >> call >> std::hex >> address) || call != SYS_futex) {
        return false; // "running", or another call
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(&object);
    return address >= begin && address < begin + sizeof(T);
}

} // namespace

// Two jobs fill the queue, the first held by a latch the test opens. A third post() must not
// return before a job has finished: the poster is seen waiting on the jobs' own condition with
// the call not returned, and when it returns a job is done. A post() that doesn't wait returns
// without ever waiting there, and is caught whatever the machine's load.
void TestKeyedJobs::postWaitsWhileTooManyAreQueued() {
    std::latch release(1);
    std::atomic<int> done{0};
    KeyedJobs jobs(1, 2);
    jobs.post("x", [&] {
        release.wait();
        ++done;
    });
    jobs.post("y", [&] { ++done; });
    std::atomic<pid_t> poster{0};
    std::atomic<bool> returned{false};
    std::atomic<int> doneWhenReturned{-1};
    std::thread thread([&] {
        std::function<void()> job = [&] { ++done; };
        const std::string key = "z";
        poster = gettid();
        jobs.post(key, std::move(job));
        doneWhenReturned = done.load();
        returned = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    while (!returned && !waiting && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        waiting = poster != 0 && waitsInside(poster, jobs);
    }
    const bool returnedWhileFull = returned;
    release.count_down();
    thread.join();
    jobs.wait();
    QVERIFY2(!returnedWhileFull, "post() returned while the queue was full");
    QVERIFY2(waiting, "the poster was never seen waiting in post()");
    QVERIFY(doneWhenReturned >= 1);
    QCOMPARE(done.load(), 3);
}

void TestKeyedJobs::everyJobRunsAndWaitSeesItDone_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("maxQueued");
    QTest::addColumn<int>("keys");
    QTest::newRow("one thread, no room") << 1 << 1 << 1;
    QTest::newRow("few threads, little room, few keys") << 4 << 2 << 3;
    QTest::newRow("a thread per core of a large machine, one key") << 15 << 64 << 1;
    QTest::newRow("as on a slow disk, many keys") << 16 << 64 << 500;
}

// Short jobs posted faster than they run, the queue often full: a wake-up lost between a
// worker, post() and wait() leaves a job unrun (counted) or a caller waiting for ever (the
// test's time limit).
void TestKeyedJobs::everyJobRunsAndWaitSeesItDone() {
    QFETCH(int, threads);
    QFETCH(int, maxQueued);
    QFETCH(int, keys);
    constexpr int kJobs = 5000;
    std::atomic<int> done{0};
    KeyedJobs jobs(static_cast<std::size_t>(threads), static_cast<std::size_t>(maxQueued));
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < kJobs / 5; ++i) {
            jobs.post(std::to_string(i % keys), [&] { ++done; });
        }
        jobs.wait();
        QCOMPARE(done.load(), (round + 1) * (kJobs / 5));
    }
}

QTEST_GUILESS_MAIN(TestKeyedJobs)
#include "test_keyed_jobs.moc"
