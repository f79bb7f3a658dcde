// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brelk {

// A byte that does not start a well-formed UTF-8 sequence decodes to kRawByteBase + byte, so that
// names in other encodings still compare byte for byte and never equal a real character.
inline constexpr std::uint32_t kRawByteBase = 0x110000;

// Decodes the character that starts at text[pos] and advances pos past it.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& pos);

// Number of characters, counting each stray byte as one.
std::size_t utf8Length(std::string_view text);

// Appends the UTF-8 form of a code point (a raw byte is appended as that byte).
void appendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace brelk
