// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/date_protocol.h"

#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace brelk;

namespace {

// A reply as the reader lays it out: serial, outcome, month, day, source, year, time of day.
QByteArray rawReply(std::uint32_t serial, std::uint8_t outcome, std::int32_t year,
                    std::uint8_t month, std::uint8_t day, std::int32_t seconds) {
    // Offsets: serial 0 to 3, four single bytes at 4 to 7, year 8 to 11, seconds 12 to 15. memcpy
    // keeps the host's byte order.
    QByteArray raw(16, '\0');
    std::memcpy(raw.data(), &serial, 4);
    raw[4] = static_cast<char>(outcome);
    raw[5] = static_cast<char>(month);
    raw[6] = static_cast<char>(day);
    raw[7] = 0; // EXIF
    std::memcpy(raw.data() + 8, &year, 4);
    std::memcpy(raw.data() + 12, &seconds, 4);
    return raw;
}

} // namespace

// Sends date replies through one end of a local socket pair and reads them back at the other. Good
// replies go through sendDateReply() and must come back equal; bad ones are built byte by byte
// with rawReply() and sent directly, so that receiveDateReply() alone has to turn them down.
class TestDateProtocol : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row, so no row can read a message left by another. SOCK_SEQPACKET
    // keeps message boundaries: a short reply arrives as a short message.
    void init() { QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair_), 0); }
    void cleanup() {
        ::close(pair_[0]);
        ::close(pair_[1]);
    }
    void aDateAndItsTimeOfDayArrive_data();
    void aDateAndItsTimeOfDayArrive();
    void anImpossibleTimeIsRefused_data();
    void anImpossibleTimeIsRefused();

private:
    int pair_[2] = {-1, -1};
};

void TestDateProtocol::aDateAndItsTimeOfDayArrive_data() {
    QTest::addColumn<int>("seconds"); // -1: none
    QTest::newRow("no time of day") << -1;
    QTest::newRow("midnight") << 0;
    QTest::newRow("a second before midnight") << 86399;
}

void TestDateProtocol::aDateAndItsTimeOfDayArrive() {
    QFETCH(int, seconds);
    // Only a negative value becomes "no time"; 0 stays a real time, so midnight and a missing time
    // remain distinct.
    const TakenDate sent = TakenDate::of({2019, 7, 14}, TakenFrom::Video,
                                         seconds < 0 ? std::nullopt : std::optional<int>(seconds));
    QVERIFY(sendDateReply(pair_[0], 7, sent));
    const std::optional<TakenDate> got = receiveDateReply(pair_[1], 7);
    QVERIFY(got);
    QCOMPARE(*got, sent);
    QCOMPARE(got->secondsOfDay.value_or(-1), seconds);
}

void TestDateProtocol::anImpossibleTimeIsRefused_data() {
    QTest::addColumn<QByteArray>("raw");
    // A day has 24 × 3600 = 86400 seconds, numbered 0 to 86399, so this is the first value too
    // high.
    QTest::newRow("a day's seconds") << rawReply(7, 0, 2019, 7, 14, 86400);
    QTest::newRow("below none") << rawReply(7, 0, 2019, 7, 14, -2);
    QTest::newRow("far beyond") << rawReply(7, 0, 2019, 7, 14, 0x7fffffff);
    // Cutting at 12 bytes drops just the seconds; the fields before them are the same as in the
    // other rows.
    QTest::newRow("a reply without a time, as it was") << rawReply(7, 0, 2019, 7, 14, 0).left(12);
}

void TestDateProtocol::anImpossibleTimeIsRefused() {
    QFETCH(QByteArray, raw);
    QCOMPARE(::send(pair_[0], raw.constData(), static_cast<std::size_t>(raw.size()), 0),
             static_cast<ssize_t>(raw.size()));
    // The serial asked for is the one in the raw bytes, so a mismatch there can't be the cause of
    // the refusal.
    QVERIFY(!receiveDateReply(pair_[1], 7));
}

QTEST_GUILESS_MAIN(TestDateProtocol)
#include "test_date_protocol.moc"
