// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/text_date.h"

#include "core/metadata_date.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace brelk {

namespace {

constexpr std::size_t kMaxText = 256; // a date in words is a few dozen characters

// The words of the text: runs of letters or digits; ':' keeps a time in one word.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == ':' || c == '+' || c == '-') {
            word += static_cast<char>(std::tolower(u));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

int monthOf(std::string_view word) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) {
        return 0;
    }
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (word.substr(0, 3) == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::optional<int> numberOf(std::string_view word, std::size_t minDigits, std::size_t maxDigits) {
    if (word.size() < minDigits || word.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// A weekday ("mon", "monday") or a time zone ("utc", "gmt", "z", "cet", "cest", "pdt"): the
// only words besides the month that may stand beside a date.
bool isWeekdayOrZone(std::string_view word) {
    static constexpr std::array<std::string_view, 7> kWeekdays = {
        "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (std::string_view weekday : kWeekdays) {
        if (word.size() >= 3 && weekday.substr(0, word.size()) == word) {
            return true;
        }
    }
    return word == "utc" || word == "gmt" || word == "z" ||
           ((word.size() == 3 || word.size() == 4) && word.back() == 't');
}

bool isTime(std::string_view word) {
    return word.size() >= 4 && word.find(':') != std::string_view::npos &&
           std::isdigit(static_cast<unsigned char>(word.front())) != 0;
}

// One month name, one day, one year of four digits, and else only a weekday, a time and a zone.
std::optional<CivilDate> dateInWords(const std::vector<std::string>& words) {
    int month = 0;
    std::optional<int> day;
    std::optional<int> year;
    for (const std::string& word : words) {
        if (const int m = monthOf(word);
            m != 0 && std::isalpha(static_cast<unsigned char>(word[0]))) {
            if (month != 0) {
                return std::nullopt; // two month names: no date
            }
            month = m;
        } else if (const std::optional<int> y = numberOf(word, 4, 4); y && !year) {
            year = y;
        } else if (const std::optional<int> d = numberOf(word, 1, 2); d && !day) {
            day = d;
        } else if (!isTime(word) && !isWeekdayOrZone(word) && word.front() != '+' &&
                   word.front() != '-') {
            return std::nullopt;
        }
    }
    if (month == 0 || !day || !year) {
        return std::nullopt;
    }
    const CivilDate date{*year, month, *day};
    return isValidDate(date) ? std::optional<CivilDate>(date) : std::nullopt;
}

} // namespace

std::optional<CivilDate> parseTextDate(std::string_view text) {
    if (text.size() > kMaxText) {
        return std::nullopt;
    }
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (std::optional<CivilDate> numeric = parseMetadataDate(text)) {
        return numeric;
    }
    return dateInWords(wordsOf(text));
}

} // namespace brelk
