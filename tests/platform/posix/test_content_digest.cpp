// SPDX-License-Identifier: GPL-3.0-or-later
// Digests of files' contents, and the byte by byte comparison that confirms equal ones.
#include "platform/posix/content_digest.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/same_bytes.h"
#include "tests/support/files.h"

#include <QTest>

#include <fcntl.h>

using namespace brelk;

namespace {

// Writes files with known contents and checks that their digests, and a direct comparison of their
// bytes, agree on whether two files are equal. The generated data runs past 3 MiB to take reading
// through several blocks, with single-byte changes at the start, at 1 MiB and at the end. Other
// cases feed a stream in uneven pieces and stop a digest partway through its callback.
constexpr std::size_t kMiB = 1u << 20;

// Bytes that differ from block to block, so that a block read twice or skipped shows.
std::string patterned(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is kept because the low bits of such a generator repeat soon: the lowest
        // byte comes round every 256 steps, which would make whole blocks alike. With seed 1 the
        // first state is 1103527590, giving byte 65.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string changedAt(std::string bytes, std::size_t at) {
    // Flipping a bit gives a different byte whatever was there, where storing a fixed value might
    // match the old one. The position must be below the string's size.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

FileDescriptor opened(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

} // namespace

class TestContentDigest : public QObject {
    Q_OBJECT
private slots:
    void digestsAndBytes_data();
    void digestsAndBytes();
    void streamInPiecesIsTheWhole();
    void cancelledBetweenBlocks();
};

void TestContentDigest::digestsAndBytes_data() {
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<bool>("same");
    const auto bytes = [](const std::string& text) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    const std::string big = patterned(3 * kMiB + 17);
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("empty and one byte") << QByteArray() << QByteArray("x") << false;
    QTest::newRow("small, equal") << QByteArray("photo") << QByteArray("photo") << true;
    QTest::newRow("small, one letter") << QByteArray("photo") << QByteArray("phote") << false;
    QTest::newRow("over several blocks, equal") << bytes(big) << bytes(big) << true;
    QTest::newRow("differs in the first byte") << bytes(big) << bytes(changedAt(big, 0)) << false;
    QTest::newRow("differs past a block") << bytes(big) << bytes(changedAt(big, kMiB)) << false;
    QTest::newRow("differs in the last byte")
        << bytes(big) << bytes(changedAt(big, big.size() - 1)) << false;
    QTest::newRow("one is the other's beginning")
        << bytes(big) << bytes(big.substr(0, 2 * kMiB)) << false;
}

void TestContentDigest::digestsAndBytes() {
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    QFETCH(bool, same);
    const testing::TestTree tree;
    QVERIFY(tree.isValid());
    QVERIFY(tree.file("one", one.toStdString()));
    QVERIFY(tree.file("other", other.toStdString()));
    const FileDescriptor a = opened(tree.path("one"));
    const FileDescriptor b = opened(tree.path("other"));
    QVERIFY(a.valid() && b.valid());
    const Result<ContentDigest> digestA = digestOfDescriptor(a.get());
    const Result<ContentDigest> digestB = digestOfDescriptor(b.get());
    QVERIFY(digestA && digestB);
    // Checked both ways: equal files must share a digest, and the differing pairs must not.
    QCOMPARE(digestA.value() == digestB.value(), same);
    // 32 hex characters are 16 bytes, a 128-bit digest.
    QCOMPARE(digestA.value().hex().size(), std::size_t{32});
    const Result<bool> equal = sameBytes(a.get(), b.get());
    QVERIFY(equal);
    QCOMPARE(equal.value(), same);
    // Read with pread: the descriptors' offsets stay where they were.
    QCOMPARE(::lseek(a.get(), 0, SEEK_CUR), off_t{0});
}

void TestContentDigest::streamInPiecesIsTheWhole() {
    const std::string bytes = patterned(kMiB + 5) + std::string(70000, '\0');
    const testing::TestTree tree;
    QVERIFY(tree.file("file", bytes));
    const FileDescriptor file = opened(tree.path("file"));
    const Result<ContentDigest> whole = digestOfDescriptor(file.get());
    QVERIFY(whole);
    DigestStream stream;
    stream.add(bytes.data(), 3);
    // 3 + (1 MiB + 2) makes up the 1 MiB + 5 patterned bytes, which leaves exactly the zeros for
    // addZeros. No piece ends on a 1 MiB boundary.
    stream.add(bytes.data() + 3, kMiB + 2);
    stream.addZeros(70000); // the zeros at the end, as a copy adds a hole
    QCOMPARE(stream.digest().hex(), whole.value().hex());
    // Must drop what was added, or the next digest would still equal the file's.
    stream.restart();
    QVERIFY(stream.digest() != whole.value());
}

void TestContentDigest::cancelledBetweenBlocks() {
    const testing::TestTree tree;
    QVERIFY(tree.file("file", patterned(3 * kMiB)));
    const FileDescriptor file = opened(tree.path("file"));
    // Counts the callback's calls: the first gives 1 < 2 and lets reading go on, the second gives
    // 2 and stops it. A final count of 2 shows that nothing asks again after the refusal.
    int asked = 0;
    const Result<ContentDigest> digest =
        digestOfDescriptor(file.get(), [&asked] { return ++asked < 2; });
    QVERIFY(!digest);
    QCOMPARE(digest.reason().kind, FailureKind::Cancelled);
    QCOMPARE(asked, 2);
}

QTEST_APPLESS_MAIN(TestContentDigest)
#include "test_content_digest.moc"
