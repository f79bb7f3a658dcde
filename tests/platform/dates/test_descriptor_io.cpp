// SPDX-License-Identifier: GPL-3.0-or-later
// Exiv2's input over a descriptor: reads served from its buffer, across its edge and past it,
// give the file's bytes in every order Exiv2 asks for them.
#include "platform/dates/worker/descriptor_io.h"
#include "platform/posix/file_descriptor.h"
#include "tests/support/files.h"

#include <QTest>

#include <exception>
#include <fcntl.h>

using namespace brelk;

class TestDescriptorIo : public QObject {
    Q_OBJECT
private slots:
    void readsGiveTheFilesBytes();
};

void TestDescriptorIo::readsGiveTheFilesBytes() {
    const testing::TestTree tree;
    std::string bytes(200'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    QVERIFY(testing::writeFile(tree.path("file"), bytes));
    const FileDescriptor fd(::open(tree.path("file").c_str(), O_RDONLY | O_CLOEXEC));
    QVERIFY(fd.valid());
    DescriptorIo io(fd.get(), static_cast<off_t>(bytes.size()));
    QCOMPARE(io.open(), 0);
    QCOMPARE(io.size(), bytes.size());
    const auto at = [&](std::size_t offset) {
        return static_cast<int>(static_cast<unsigned char>(bytes[offset]));
    };
    // Byte by byte, as Exiv2 looks for markers.
    QCOMPARE(io.getb(), at(0));
    QCOMPARE(io.getb(), at(1));
    // Across the buffer's edge (64 KiB), then a block larger than the buffer.
    QCOMPARE(io.seek(65'530, Exiv2::BasicIo::beg), 0);
    Exiv2::byte small[12];
    QCOMPARE(io.read(small, 12), 12L);
    QCOMPARE(std::string(reinterpret_cast<char*>(small), 12), bytes.substr(65'530, 12));
    std::vector<Exiv2::byte> large(100'000);
    QCOMPARE(io.read(large.data(), 100'000), 100'000L);
    QCOMPARE(std::string(large.begin(), large.end()), bytes.substr(65'542, 100'000));
    QCOMPARE(io.tell(), 165'542L);
    // Back into what was read before, and relative to the end.
    QCOMPARE(io.seek(-10, Exiv2::BasicIo::cur), 0);
    QCOMPARE(io.getb(), at(165'532));
    QCOMPARE(io.seek(-3, Exiv2::BasicIo::end), 0);
    QVERIFY(!io.eof());
    Exiv2::byte tail[8];
    QCOMPARE(io.read(tail, 8), 3L); // a short read at the end
    QVERIFY(io.eof());
    QCOMPARE(io.getb(), EOF);
    QCOMPARE(io.seek(1, Exiv2::BasicIo::end), 1); // not past the end
    QCOMPARE(io.seek(-1, Exiv2::BasicIo::beg), 1);
    // A buffer asked for more than the file holds: refused, not allocated.
    bool refused = false;
    try {
        io.read(static_cast<long>(bytes.size()) + 1);
    } catch (const std::exception&) { // Exiv2::Error
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(io.seek(0, Exiv2::BasicIo::beg), 0);
    const Exiv2::DataBuf whole = io.read(static_cast<long>(bytes.size()));
    QCOMPARE(
        std::string(reinterpret_cast<char*>(whole.pData_), static_cast<std::size_t>(whole.size_)),
        bytes);
    const Exiv2::byte* mapped = io.mmap(false);
    QCOMPARE(std::string(reinterpret_cast<const char*>(mapped), bytes.size()), bytes);
    QCOMPARE(io.munmap(), 0);
}

QTEST_GUILESS_MAIN(TestDescriptorIo)
#include "test_descriptor_io.moc"
