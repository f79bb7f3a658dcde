// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/utf8.h"

#include <string>

namespace brelk {

// Turns bytes into code points and back without losing stray bytes. The decoder needs pos below
// text.size() and moves it forward by at least one byte, which is what ends the loop in
// utf8Length.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t minimum = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values past
    // 0x10FFFF; they leave length at 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        minimum = 0x10000;
    }
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return kRawByteBase + lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(pos + i);
        if ((next & 0xC0u) != 0x80u) {
            // Only the lead is given up: in 0xE2 'A' 'B' the 'A' is decoded afresh by the next
            // call.
            ++pos;
            return kRawByteBase + lead;
        }
        // Six bits per byte: 0xD0 0x96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
        cp = (cp << 6) | (next & 0x3Fu);
    }
    // Overlong forms and surrogates are refused: 0xE0 0x81 0x81 yields 0x41, below the minimum
    // 0x800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kRawByteBase + lead;
    }
    pos += length;
    return cp;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        decodeUtf8(text, pos);
    }
    return count;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    // Tested first, since the last branch takes every larger value. Subtracting the base restores
    // the byte that decodeUtf8 marked.
    if (cp >= kRawByteBase) {
        out.push_back(static_cast<char>(cp - kRawByteBase));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace brelk
