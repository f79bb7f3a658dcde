// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brelk {

// The text a zlib stream (as PNG's compressed text chunks hold) inflates to, when it ends within
// `maxBytes` of output; nothing for a damaged stream or a longer text. Memory stays at zlib's
// window and the output's cap whatever the stream claims.
std::optional<std::string> inflateBounded(std::span<const std::uint8_t> stream,
                                          std::size_t maxBytes);

} // namespace brelk
