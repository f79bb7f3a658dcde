// Jobs by key: one key's jobs in order, one at a time; different keys at once.
#include "platform/transfer/keyed_jobs.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

void TestKeyedJobs::postWaitsWhileTooManyAreQueued() {
    std::atomic<bool> release{false};
    std::atomic<int> done{0};
    KeyedJobs jobs(1, 2);
    const auto blocked = [&] {
        while (!release) {
            std::this_thread::yield();
        }
        ++done;
    };
    jobs.post("x", blocked);
    jobs.post("y", blocked);
    std::atomic<bool> thirdPosted{false};
    std::thread poster([&] {
        jobs.post("z", [&] { ++done; });
        thirdPosted = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool postedEarly = thirdPosted;
    release = true;
    poster.join();
    jobs.wait();
    QVERIFY(!postedEarly);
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
