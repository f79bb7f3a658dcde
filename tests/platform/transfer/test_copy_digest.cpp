// SPDX-License-Identifier: GPL-3.0-or-later
// A copy that takes the digest of the bytes it passes through: the digest is the copy's, holes
// and all.
#include "platform/posix/content_digest.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/same_bytes.h"
#include "platform/transfer/copy_file_data.h"
#include "tests/support/files.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace brelk;

namespace {

constexpr qint64 kMiB = 1 << 20;

// One written range of the source file. Bytes outside the pieces are never written, so they stay
// holes that read as zeros.
struct Piece {
    qint64 offset;
    qint64 size;
};

} // namespace

// This sits outside the unnamed namespace because the macro specializes a Qt template, which has
// to happen at global scope.
Q_DECLARE_METATYPE(QList<Piece>)

class TestCopyDigest : public QObject {
    Q_OBJECT
private slots:
    void digestIsTheCopys_data();
    void digestIsTheCopys();
};

void TestCopyDigest::digestIsTheCopys_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<Piece>>("data"); // the rest are holes
    QTest::newRow("empty") << qint64(0) << QList<Piece>{};
    QTest::newRow("small") << qint64(4000) << QList<Piece>{{0, 4000}};
    // The sum is computed before the stream operator applies, so the row holds 9437187 bytes and
    // ends in an uneven tail of 3.
    QTest::newRow("past a chunk") << 9 * kMiB + 3 << QList<Piece>{{0, 9 * kMiB + 3}};
    QTest::newRow("a hole first") << 4 * kMiB << QList<Piece>{{2 * kMiB, 2 * kMiB}};
    QTest::newRow("a hole between") << 5 * kMiB << QList<Piece>{{0, kMiB}, {4 * kMiB, kMiB}};
    QTest::newRow("a hole last") << 6 * kMiB << QList<Piece>{{0, kMiB}};
    QTest::newRow("all hole") << 3 * kMiB << QList<Piece>{};
}

void TestCopyDigest::digestIsTheCopys() {
    QFETCH(qint64, size);
    QFETCH(QList<Piece>, data);
    const testing::TestTree tree;
    QVERIFY(tree.isValid());
    const FileDescriptor source(
        ::open(tree.path("source").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    QVERIFY(source.valid());
    // The length is set before any data is written, so a hole at the end, or a file that is all
    // hole, still has its full size.
    QCOMPARE(::ftruncate(source.get(), size), 0);
    for (const Piece& piece : data) {
        std::string bytes(static_cast<std::size_t>(piece.size), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The values run from 1 to 251 and are never zero, so written data can't pass for a
            // hole. The offset shifts the pattern: the piece at 0 starts with 1, the one at 4 MiB
            // with 95.
            bytes[i] =
                static_cast<char>((i * 7 + static_cast<std::size_t>(piece.offset)) % 251 + 1);
        }
        QCOMPARE(::pwrite(source.get(), bytes.data(), bytes.size(), piece.offset),
                 static_cast<ssize_t>(bytes.size()));
    }
    const FileDescriptor copy(
        ::open(tree.path("copy").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    QVERIFY(copy.valid());
    DigestStream digest;
    const Status copied = copyFileData(source.get(), copy.get(), static_cast<std::uint64_t>(size),
                                       nullptr, true, &digest);
    QVERIFY2(copied, copied ? "" : copied.reason().describe().c_str());
    struct stat info {};
    QCOMPARE(::fstat(copy.get(), &info), 0);
    QCOMPARE(qint64(info.st_size), size);
    const Result<bool> same = sameBytes(source.get(), copy.get());
    QVERIFY(same && same.value());
    // The expected digest comes from a second, separate read of the finished copy. The earlier
    // comparison with the source shows that the bytes themselves are right, so a mismatch here
    // points at the digest taken along the way.
    const Result<ContentDigest> read = digestOfDescriptor(copy.get());
    QVERIFY(read);
    QCOMPARE(digest.digest().hex(), read.value().hex());
}

QTEST_APPLESS_MAIN(TestCopyDigest)
#include "test_copy_digest.moc"
