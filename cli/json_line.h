// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brelk {

// One JSON object written as one line, fields in the order added. A path is a file's bytes and
// need not be UTF-8: a text that is valid UTF-8 goes as a JSON string; one that is not goes as
// a string with U+FFFD for each byte that is no UTF-8 (for reading), plus a field
// "<key>_base64" with its exact bytes in base64 (for finding the file). Every line is valid JSON.
class JsonLine {
public:
    JsonLine& text(std::string_view key, std::string_view bytes);
    JsonLine& optionalText(std::string_view key, const std::optional<std::string>& bytes);
    JsonLine& number(std::string_view key, std::int64_t value);
    JsonLine& flag(std::string_view key, bool value);
    // The object closed, with its newline.
    std::string line() const { return body_ + "}\n"; }

private:
    void key(std::string_view name);
    std::string body_ = "{";
};

} // namespace brelk
