// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/taken_date.h"
#include "platform/posix/file_descriptor.h"

#include <cstdint>
#include <optional>

namespace brelk {

// What the sort and a date reader process say to each other over a SOCK_SEQPACKET socket: a
// request is a serial number with the open file attached (SCM_RIGHTS), so the reader needs no
// access to any path; the reply is that serial number and the date. Before its first request
// the reader says it is ready, locked down (serial 0, which no request has). The sort trusts no
// reply that is not exactly one it asked for.
struct DateRequest {
    std::uint32_t serial = 0;
    FileDescriptor file;
};

// Sends without SIGPIPE, should the reader have died.
bool sendDateRequest(int socket, std::uint32_t serial, int file);
// Nothing at the end of the conversation or on anything that is not one well-formed request.
std::optional<DateRequest> receiveDateRequest(int socket);

bool sendReaderReady(int socket);
// False on anything but the reader's word that it is ready.
bool receiveReaderReady(int socket);

bool sendDateReply(int socket, std::uint32_t serial, const TakenDate& date);
// Nothing on a reply that is not to `serial`, or not well formed, or holds an impossible date.
std::optional<TakenDate> receiveDateReply(int socket, std::uint32_t serial);

} // namespace brelk
