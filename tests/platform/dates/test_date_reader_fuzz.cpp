// SPDX-License-Identifier: GPL-3.0-or-later
// The real date readers, sandboxed, fed damaged files of every format they read: the program
// goes on, every file gets an answer within the limits, and dead readers are replaced.
#include "platform/dates/date_readers.h"
#include "tests/support/files.h"
#include "tests/support/media_mutations.h"

#include <QTest>

#include <chrono>

using namespace brelk;
namespace media = brelk::testing::media;

class TestDateReaderFuzz : public QObject {
    Q_OBJECT
private slots:
    void damagedFilesEachGetAnAnswer();
    void looseVideoSignsNeverReachExiv2();
};

void TestDateReaderFuzz::damagedFilesEachGetAnAnswer() {
    const testing::TestTree tree;
    const std::vector<std::string> files = media::damagedMedia(1500, 1961);
    const auto path = [&](std::size_t i) { return tree.path("damaged" + std::to_string(i)); };
    for (std::size_t i = 0; i < files.size(); ++i) {
        QVERIFY(testing::writeFile(path(i), files[i]));
    }
    const DateReaderOptions options;
    DateReaders readers(options);
    for (std::size_t i = 0; i < files.size(); ++i) {
        readers.expect(i, path(i));
    }
    int dated = 0;
    int none = 0;
    int unreadable = 0;
    auto longest = std::chrono::steady_clock::duration::zero();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto began = std::chrono::steady_clock::now();
        const std::optional<TakenDate> date = readers.take(i, path(i), [] { return true; });
        longest = std::max(longest, std::chrono::steady_clock::now() - began);
        QVERIFY(date);
        dated += date->outcome == TakenOutcome::Date ? 1 : 0;
        none += date->outcome == TakenOutcome::None ? 1 : 0;
        unreadable += date->outcome == TakenOutcome::Unreadable ? 1 : 0;
        if (date->outcome == TakenOutcome::Date) {
            QVERIFY(isValidDate(date->date));
        }
    }
    qInfo("%d dated, %d without a date, %d unreadable; %d readers started; longest wait %lld ms",
          dated, none, unreadable, readers.readersStarted(),
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    QCOMPARE(dated + none + unreadable, static_cast<int>(files.size()));
    QVERIFY(dated > 0); // the damage left many dates readable
    // A file waits at most its own wall-clock limit (and its turn behind the ones before it).
    QVERIFY(longest < 2 * options.wallPerFile);
}

// Found by the fuzzing above: Exiv2 takes this for an AVI, its "RIFF" a byte off, and its RIFF
// reader never ends on it. It is never given to Exiv2: no date, and no reader lost to a limit.
void TestDateReaderFuzz::looseVideoSignsNeverReachExiv2() {
    const testing::TestTree tree;
    const std::string file(
        "\x52\x49\x46\xfb\x7e\x08\x00\x00\x41\x56\x49\x20\x4c\x49\x53\x54\x66\x00\x00\x00\x68\x64"
        "\x72\x6c\x61\x76\x69\x68\x38\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x65\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x49\x44\x49\x54\x19\x00\x00\x00\x4d\x4f\x4e\x20\x53\x45\x50\x20\x31\x30\x20\x32\x30\x3a"
        "\x35\x32\x3a\x30\x30\x20\x32\x30\x31\x57\x0a\x00\x4c\x49\x53\x54\xd8\x00\x00\x00\x6d\x6f"
        "\x76\x69",
        134);
    QVERIFY(testing::writeFile(tree.path("loose.avi"), file));
    DateReaders readers;
    QCOMPARE(readers.take(1, tree.path("loose.avi"), [] { return true; }), TakenDate::none());
    QCOMPARE(readers.readersStarted(), 1);
}

QTEST_GUILESS_MAIN(TestDateReaderFuzz)
#include "test_date_reader_fuzz.moc"
