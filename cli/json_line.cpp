// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_line.h"

#include "core/utf8.h"

#include <string>

namespace brelk {

namespace {

// Builds one JSON object in body_ as text, field by field. key() writes the comma, the quoted name
// and the colon, and the public methods append the value straight after it, so each key() call
// must be followed by exactly one value. appendEscaped() quotes names and texts alike and reports
// through `valid` whether the text decoded as UTF-8; text() goes by that to add the base64 field.
void appendEscaped(std::string& out, std::string_view text, bool& valid) {
    valid = true;
    out += '"';
    // No increment here: decodeUtf8() moves `pos` past what it read.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const std::uint32_t code = decodeUtf8(text, pos);
        if (code >= kRawByteBase) {
            valid = false;
            out += "\\ufffd";
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code < 0x20 || code == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 0xf];
        } else {
            // Copies the character's own bytes, so multi-byte UTF-8 goes out unchanged.
            out.append(text.substr(start, pos - start));
        }
    }
    out += '"';
}

// Three bytes make 24 bits, written as four digits of 6 bits. Bytes lacking at the end count as
// zero bits and their digits become '=': "M" (0x4d) gives "TQ==".
std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

} // namespace

void JsonLine::key(std::string_view name) {
    // body_ starts as "{", so a longer one already holds a field.
    if (body_.size() > 1) {
        body_ += ',';
    }
    bool valid = true;
    appendEscaped(body_, name, valid);
    body_ += ':';
}

JsonLine& JsonLine::text(std::string_view name, std::string_view bytes) {
    key(name);
    bool valid = true;
    appendEscaped(body_, bytes, valid);
    if (!valid) {
        key(std::string(name) + "_base64");
        // Base64 digits need no escaping, so they are quoted directly.
        body_ += '"' + base64(bytes) + '"';
    }
    return *this;
}

JsonLine& JsonLine::optionalText(std::string_view name, const std::optional<std::string>& bytes) {
    // An empty string is still a value and goes out as "", not null.
    if (bytes) {
        return text(name, *bytes);
    }
    key(name);
    body_ += "null";
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, std::int64_t value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::flag(std::string_view name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

} // namespace brelk
