// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/date_protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace brelk {

namespace {

// Passes open files one way over a socket and the dates found in them the other way. A request is
// a serial number with a descriptor attached, and its answer is a fixed-size Reply that must
// repeat that number. The ready message is an ordinary reply under the serial number reserved
// here, so both kinds share one path. Lengths are compared exactly, so the socket has to keep
// message boundaries, and a receiver turns whatever doesn't fit into an empty optional.
constexpr std::uint32_t kReadySerial = 0;

// Sent as raw bytes, so both ends must be built with the same layout and byte order.
struct Reply {
    std::uint32_t serial;
    std::uint8_t outcome;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t from; // a Date's TakenFrom
    std::int32_t year;
    std::int32_t secondsOfDay; // kNoTime, or 0..86399
};

// Lies outside the range of real times, because 0 is midnight.
constexpr std::int32_t kNoTime = -1;

// Repeats a call that a signal interrupted; any other error comes back as -1, which fails the
// callers' length comparisons.
ssize_t retried(auto call) {
    ssize_t result = 0;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// A request's message: the serial number, and room for one descriptor.
struct RequestMessage {
    std::uint32_t serial = 0;
    iovec part{};
    // Aligned because the CMSG macros read a cmsghdr in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    // The message points into this object's own members, so a copy would still point at the
    // original; that is why copying is deleted.
    RequestMessage() {
        part = {&serial, sizeof serial};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    RequestMessage(const RequestMessage&) = delete;
    RequestMessage& operator=(const RequestMessage&) = delete;
};

} // namespace

bool sendDateRequest(int socket, std::uint32_t serial, int file) {
    RequestMessage request;
    request.serial = serial;
    msghdr& message = request.message;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    // CMSG_LEN leaves out the padding after the descriptor, while the buffer's CMSG_SPACE includes
    // it.
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &file, sizeof file);
    // With MSG_NOSIGNAL a closed peer makes the call fail instead of raising SIGPIPE.
    return retried([&] { return ::sendmsg(socket, &message, MSG_NOSIGNAL); }) ==
           static_cast<ssize_t>(sizeof serial);
}

std::optional<DateRequest> receiveDateRequest(int socket) {
    RequestMessage received;
    msghdr& message = received.message;
    const std::uint32_t& serial = received.serial;
    // The descriptor arrives with close-on-exec already set, leaving no moment in which a started
    // program could inherit it.
    const ssize_t got = retried([&] { return ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC); });
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(sizeof(int))) {
        return std::nullopt;
    }
    int file = -1;
    std::memcpy(&file, CMSG_DATA(header), sizeof file);
    // The descriptor is wrapped before the remaining checks, so that it has an owner even when the
    // message is refused.
    DateRequest request{serial, FileDescriptor(file)};
    if (got != static_cast<ssize_t>(sizeof serial) || (message.msg_flags & MSG_CTRUNC) != 0) {
        return std::nullopt;
    }
    return request;
}

bool sendDateReply(int socket, std::uint32_t serial, const TakenDate& date) {
    const Reply reply{serial,
                      static_cast<std::uint8_t>(date.outcome),
                      static_cast<std::uint8_t>(date.date.month),
                      static_cast<std::uint8_t>(date.date.day),
                      static_cast<std::uint8_t>(date.from),
                      date.date.year,
                      date.secondsOfDay.value_or(kNoTime)};
    return retried([&] { return ::send(socket, &reply, sizeof reply, MSG_NOSIGNAL); }) ==
           static_cast<ssize_t>(sizeof reply);
}

bool sendReaderReady(int socket) {
    return sendDateReply(socket, kReadySerial, TakenDate::none());
}

bool receiveReaderReady(int socket) {
    // The ready reply carries no date, so any outcome but None is refused.
    const std::optional<TakenDate> ready = receiveDateReply(socket, kReadySerial);
    return ready && ready->outcome == TakenOutcome::None;
}

std::optional<TakenDate> receiveDateReply(int socket, std::uint32_t serial) {
    Reply reply{};
    // One byte more than a reply: a longer message is cut and seen as such.
    char buffer[sizeof reply + 1];
    const ssize_t got = retried([&] { return ::recv(socket, buffer, sizeof buffer, 0); });
    if (got != static_cast<ssize_t>(sizeof reply)) {
        return std::nullopt;
    }
    std::memcpy(&reply, buffer, sizeof reply);
    // An answer to another request is refused, and it has been taken off the socket by then:
    // waiting for 7 and reading 6 gives nothing.
    if (reply.serial != serial) {
        return std::nullopt;
    }
    // The byte may match no enumerator; it then falls past the switch and is refused.
    switch (static_cast<TakenOutcome>(reply.outcome)) {
    case TakenOutcome::Date: {
        const CivilDate date{reply.year, reply.month, reply.day};
        const auto from = static_cast<TakenFrom>(reply.from);
        // The cast accepts any byte, so the source is compared with the ones allowed here.
        const bool known =
            from == TakenFrom::Exif || from == TakenFrom::Xmp || from == TakenFrom::Video;
        // The last second accepted is 86399, which is 23:59:59.
        const bool timeValid = reply.secondsOfDay == kNoTime ||
                               (reply.secondsOfDay >= 0 && reply.secondsOfDay < 86400);
        if (!known || !isValidDate(date) || !timeValid) {
            return std::nullopt;
        }
        return TakenDate::of(
            date, from,
            reply.secondsOfDay == kNoTime ? std::nullopt : std::optional<int>(reply.secondsOfDay));
    }
    case TakenOutcome::None:
        return TakenDate::none();
    case TakenOutcome::Unreadable:
        return TakenDate::unreadable();
    case TakenOutcome::FileName:
        break; // the program's own, never a reader's
    }
    return std::nullopt;
}

} // namespace brelk
