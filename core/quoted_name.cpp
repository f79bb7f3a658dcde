// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/quoted_name.h"

#include "core/utf8.h"

#include <cstdint>

namespace brelk {

namespace {

// Writes a name so that control characters show as shell escapes. quotedName scans the name once
// and returns it unchanged if shownAsItIs accepts every character; otherwise a second pass splits
// it into '...' and $'...' runs, with appendEscaped writing the bytes of the latter.
bool shownAsItIs(std::uint32_t character) {
    return character >= 0x20 && character != 0x7F && !(character >= 0x80 && character <= 0x9F) &&
           character < kRawByteBase;
}

// One byte inside $'...': the escapes a shell's $'' knows by letter, else three octal digits.
void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kLetters[] = "abtnvfr"; // \a (7) to \r (13)
    out += '\\';
    if (byte >= 7 && byte <= 13) {
        out += kLetters[byte - 7];
        return;
    }
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string quotedName(std::string_view name) {
    bool needed = false;
    for (std::size_t at = 0; at < name.size() && !needed;) {
        needed = !shownAsItIs(decodeUtf8(name, at));
    }
    // Spaces and quotes alone do not lead to quoting.
    if (!needed) {
        return std::string(name);
    }
    enum class Part { None, Quoted, Escaped };
    Part open = Part::None;
    std::string out;
    // Closes the open run and starts the next, or does nothing if the kind is the same. "a", a
    // newline and "b" give 'a'$'\n''b'.
    const auto enter = [&](Part part) {
        if (open == part) {
            return;
        }
        if (open != Part::None) {
            out += '\'';
        }
        if (part == Part::Escaped) {
            out += '$';
        }
        if (part != Part::None) {
            out += '\'';
        }
        open = part;
    };
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const std::uint32_t character = decodeUtf8(name, at);
        // A quote cannot stand inside '...', so it is written between runs as \'.
        if (character == '\'') {
            enter(Part::None);
            out += "\\'";
        } else if (shownAsItIs(character)) {
            enter(Part::Quoted);
            out.append(name.substr(start, at - start));
        } else {
            enter(Part::Escaped);
            // Escapes the original bytes, not the decoded number: U+0085 is C2 85 and becomes
            // \302\205.
            for (std::size_t byte = start; byte < at; ++byte) {
                appendEscaped(out, static_cast<unsigned char>(name[byte]));
            }
        }
    }
    enter(Part::None);
    return out;
}

} // namespace brelk
