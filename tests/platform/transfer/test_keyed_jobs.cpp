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

// Posts jobs that record what they see in atomics or under a mutex, waits for them, then checks
// the record on the test thread. State that jobs capture by reference is declared before the
// KeyedJobs object, so it is destroyed after it.
class TestKeyedJobs : public QObject {
    Q_OBJECT
private slots:
    void oneKeyRunsInOrderOneAtATime();
    void otherKeysRunAtOnce();
    void postWaitsWhileTooManyAreQueued();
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
    // Read before the release, after which the third post may go through.
    const bool postedEarly = thirdPosted;
    release = true;
    poster.join();
    jobs.wait();
    // Checked only after the join: a failing QVERIFY returns at once, and destroying a joinable
    // std::thread ends the program.
    QVERIFY(!postedEarly);
    QCOMPARE(done.load(), 3);
}

QTEST_GUILESS_MAIN(TestKeyedJobs)
#include "test_keyed_jobs.moc"
