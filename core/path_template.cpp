// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/path_template.h"

#include "core/civil_days.h"
#include "core/letter_case.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace brelk {

namespace {

// Parses path templates, writes them back as text and fills them in for one file. parseTemplate
// has readParts split the text into literals and tokens, with readToken taking each pair of braces
// apart, and then applies the rules for folders or for names. renderTemplate joins the literals
// with what valueOf gives for the tokens, and makes the result fit for use as levels or as a name.
// This table is the one list of spellings: parsing, templateText and allTemplateTokens read it, so
// a new token needs a row here and a case in the switches below.
constexpr std::array<std::pair<TemplateToken, std::string_view>, 18> kSpellings = {{
    {TemplateToken::Year, "year"},
    {TemplateToken::Month, "month"},
    {TemplateToken::MonthName, "month-name"},
    {TemplateToken::Day, "day"},
    {TemplateToken::Hour, "hour"},
    {TemplateToken::Minute, "minute"},
    {TemplateToken::Second, "second"},
    {TemplateToken::DayOfYear, "doy"},
    {TemplateToken::Week, "week"},
    {TemplateToken::Source, "source"},
    {TemplateToken::Name, "name"},
    {TemplateToken::Ext, "ext"},
    {TemplateToken::Folder, "folder"},
    {TemplateToken::Parent, "parent"},
    {TemplateToken::Make, "make"},
    {TemplateToken::Model, "model"},
    {TemplateToken::Seq, "seq"},
    {TemplateToken::DaySeq, "day-seq"},
}};

// Decides whether valueOf asks numberOf or textOf, and whether a width is allowed. A token not
// listed here counts as a number, so a new text token must be added.
bool isNumber(TemplateToken token) {
    switch (token) {
    case TemplateToken::MonthName:
    case TemplateToken::Source:
    case TemplateToken::Name:
    case TemplateToken::Ext:
    case TemplateToken::Folder:
    case TemplateToken::Parent:
    case TemplateToken::Make:
    case TemplateToken::Model:
        return false;
    default:
        return true;
    }
}

// Whether a file may have no value for the token: no camera, no time, no folder.
bool mayBeEmpty(TemplateToken token) {
    // parseTemplate relies on this to refuse names that could come out empty. The hour, minute and
    // second are the numbers that count as possibly missing; of the texts, all but the month name
    // and the file name do.
    switch (token) {
    case TemplateToken::Hour:
    case TemplateToken::Minute:
    case TemplateToken::Second:
        return true;
    case TemplateToken::MonthName:
    case TemplateToken::Name: // every file has a name
        return false;
    default:
        return !isNumber(token);
    }
}

// The digits a number has at least unless a width says otherwise.
int naturalWidth(TemplateToken token) {
    switch (token) {
    case TemplateToken::Year:
        return 4;
    case TemplateToken::DayOfYear:
        return 3;
    case TemplateToken::Seq:
    case TemplateToken::DaySeq:
        return 1;
    default:
        return 2;
    }
}

// Where reading stopped and why; `at` is a byte offset into the whole template text, not into the
// token.
struct Failed {
    TemplateError error;
    std::size_t at;
};

// "{name:modifier|fallback}" between `open` (the "{") and its "}".
std::optional<Failed> readToken(std::string_view text, std::size_t open, std::size_t close,
                                TemplatePart& part) {
    // The fallback is cut off first, so a ':' after the '|' belongs to it: "{model|a:b}" has the
    // fallback "a:b" and no modifier. Of several '|' the first one counts.
    std::string_view inside = text.substr(open + 1, close - open - 1);
    if (const std::size_t bar = inside.find('|'); bar != std::string_view::npos) {
        part.fallback = std::string(inside.substr(bar + 1));
        inside = inside.substr(0, bar);
    }
    std::string_view modifier;
    const std::size_t colon = inside.find(':');
    if (colon != std::string_view::npos) {
        modifier = inside.substr(colon + 1);
        inside = inside.substr(0, colon);
    }
    const auto spelled = std::find_if(kSpellings.begin(), kSpellings.end(),
                                      [&](const auto& entry) { return entry.second == inside; });
    if (spelled == kSpellings.end()) {
        return Failed{TemplateError::UnknownToken, open};
    }
    part.token = spelled->first;
    // A colon with nothing after it, as in "{year:}", is an error and not the same as no modifier.
    if (colon != std::string_view::npos && modifier.empty()) {
        return Failed{TemplateError::BadModifier, open};
    }
    if (modifier == "lower" || modifier == "upper") {
        part.letterCase = modifier == "lower" ? LetterCase::Lower : LetterCase::Upper;
    } else if (!modifier.empty()) {
        // At most nine digits fit an int, so from_chars below cannot overflow. Longer runs and
        // mixtures such as "4x" are a BadModifier.
        const bool digits =
            modifier.size() <= 9 && std::all_of(modifier.begin(), modifier.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            return Failed{TemplateError::BadModifier, open};
        }
        std::from_chars(modifier.data(), modifier.data() + modifier.size(), part.width);
        // A width of 0 is refused because 0 in the part means that none was given. 20 is as many
        // digits as the largest 64-bit value has.
        if (!isNumber(*part.token) || part.width == 0 || part.width > 20) {
            return Failed{TemplateError::BadWidth, open};
        }
    }
    return std::nullopt;
}

// Splits the text into parts in their order. On failure `parts` may already hold the pieces before
// the error, and the caller has to clear them.
std::optional<Failed> readParts(std::string_view text, std::vector<TemplatePart>& parts) {
    std::string literal;
    // Ends the literal gathered so far and makes it a part. It runs before a token is added, to
    // keep the order, and once at the end; the clear() is needed because a moved-from string has
    // no promised content.
    const auto flush = [&] {
        if (!literal.empty()) {
            parts.push_back(TemplatePart{std::move(literal), {}, 0, LetterCase::Keep, {}});
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubled braces are tested before single ones. "{{{year}}}" reads as a literal "{", the
        // token, whose end is the first "}", and a literal "}" from the two that remain.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            ++i;
        } else if (c == '}') {
            return Failed{TemplateError::StrayBrace, i};
        } else if (c == '{') {
            // The first "}" ends the token, so a fallback cannot contain one.
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                return Failed{TemplateError::Unclosed, i};
            }
            flush();
            TemplatePart part;
            if (const auto failed = readToken(text, i, close, part)) {
                return failed;
            }
            parts.push_back(std::move(part));
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return std::nullopt;
}

// The literal levels of a folder template that are "." or "..", whatever its values.
std::optional<Failed> literalDotLevel(std::string_view text) {
    // Works on the raw text, so only a level written out in full is caught: "{year}/../x" fails at
    // byte 7. Levels that become dots through their values are left to neutraliseDots.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view level = text.substr(start, end - start);
        if (level == "." || level == "..") {
            return Failed{TemplateError::DotLevel, start};
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The width is a minimum: 7 at width 3 is "007", while 12345 at width 4 keeps all its digits.
std::string number(std::uint64_t value, int width) {
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

std::optional<std::uint64_t> numberOf(TemplateToken token, const TemplateValues& values) {
    const auto time = [](const std::optional<int>& part) -> std::optional<std::uint64_t> {
        return part ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*part))
                    : std::nullopt;
    };
    const auto unsignedOf = [](int value) { return static_cast<std::uint64_t>(value); };
    // A file without a date (one for the undated folder) has no date values: fallbacks apply.
    const bool dated = isValidDate(values.date);
    // Settled before the values are taken, because dayOfYear and isoWeek are meant for valid dates
    // only. The time and the counters do not depend on the date.
    switch (token) {
    case TemplateToken::Year:
    case TemplateToken::Month:
    case TemplateToken::Day:
    case TemplateToken::DayOfYear:
    case TemplateToken::Week:
        if (!dated) {
            return std::nullopt;
        }
        break;
    default:
        break;
    }
    switch (token) {
    case TemplateToken::Year:
        return unsignedOf(values.date.year);
    case TemplateToken::Month:
        return unsignedOf(values.date.month);
    case TemplateToken::Day:
        return unsignedOf(values.date.day);
    case TemplateToken::Hour:
        return time(values.hour);
    case TemplateToken::Minute:
        return time(values.minute);
    case TemplateToken::Second:
        return time(values.second);
    case TemplateToken::DayOfYear:
        return unsignedOf(dayOfYear(values.date));
    case TemplateToken::Week:
        return unsignedOf(isoWeek(values.date));
    // The counters are plain numbers and have no missing state: a 0 is written as "0" and brings
    // in no fallback.
    case TemplateToken::Seq:
        return values.seq;
    case TemplateToken::DaySeq:
        return values.daySeq;
    default:
        return std::nullopt;
    }
}

std::string textOf(TemplateToken token, const TemplateValues& values, const DateSettings& dates) {
    switch (token) {
    case TemplateToken::MonthName:
        // The month is an index into the names, so it is checked first; a month of 0 gives an
        // empty text and thus the fallback.
        return values.date.month >= 1 && values.date.month <= 12
                   ? dates.longMonthNames[static_cast<std::size_t>(values.date.month - 1)]
                   : std::string();
    case TemplateToken::Source:
        return values.source;
    case TemplateToken::Name:
        return values.name;
    case TemplateToken::Ext:
        return values.ext;
    case TemplateToken::Folder:
        return values.folder;
    case TemplateToken::Parent:
        return values.parent;
    case TemplateToken::Make:
        return values.make;
    case TemplateToken::Model:
        return values.model;
    default:
        return {};
    }
}

std::string valueOf(const TemplatePart& part, const TemplateValues& values,
                    const DateSettings& dates) {
    std::string value;
    if (isNumber(*part.token)) {
        if (const auto n = numberOf(*part.token, values)) {
            value = number(*n, part.width > 0 ? part.width : naturalWidth(*part.token));
        }
    } else {
        value = textOf(*part.token, values, dates);
    }
    // The fallback comes in before the letter case and the slash replacement, so both apply to it
    // too. With no model, "{model:upper|n/a}" gives "N_A".
    if (value.empty()) {
        value = part.fallback;
    }
    if (part.letterCase != LetterCase::Keep) {
        value = changeLetterCase(value, part.letterCase == LetterCase::Upper);
    }
    // A value is text inside one level: it never makes a level of its own.
    std::replace(value.begin(), value.end(), '/', '_');
    return value;
}

// "." and ".." would climb or stay: such a level (from a value) becomes underscores.
void neutraliseDots(std::string& level) {
    if (level == "." || level == "..") {
        level.assign(level.size(), '_');
    }
}

// Any slash still here comes from a literal, since valueOf has replaced those in values. Empty
// levels are dropped and each kept one gets a slash: "2012//x" becomes "2012/x/", and nothing but
// slashes becomes an empty text.
std::string joinLevels(const std::string& joined) {
    std::string out;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        std::string level = joined.substr(start, end - start);
        if (!level.empty()) {
            neutraliseDots(level);
            out += level;
            out += '/';
        }
        start = end + 1;
    }
    return out;
}

// 1 for Monday .. 7 for Sunday.
int isoWeekday(const CivilDate& date) {
    // The remainder is negative for days before 1970, so 7 is added before the shift. Day 0 gives
    // 3 + 1 = 4, Thursday; day -1 gives 9 % 7 + 1 = 3, Wednesday.
    const std::int64_t days = daysFromCivil(date);
    return static_cast<int>(((days % 7) + 7 + 3) % 7 + 1); // 1970-01-01 was a Thursday
}

int weeksInYear(int year) {
    // A year has 53 weeks when it begins on a Thursday, or is a leap year that begins on a
    // Wednesday: then its 28 December is in week 53.
    const CivilDate last{year, 12, 28};
    // Days from 1 January to the Thursday of the last week; each full 7 of them is one more week.
    // In 2020, 28 December is a Monday and its Thursday is the 31st: 365 / 7 + 1 = 53. In 2021 it
    // is 363 / 7 + 1 = 52.
    const std::int64_t thursdayDays =
        daysFromCivil(last) - isoWeekday(last) + 4 - daysFromCivil(CivilDate{year, 1, 1});
    return static_cast<int>(thursdayDays / 7 + 1);
}

} // namespace

bool PathTemplate::uses(TemplateToken token) const {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const TemplatePart& part) { return part.token == token; });
}

std::string templateText(const PathTemplate& pattern) {
    std::string text;
    for (const TemplatePart& part : pattern.parts) {
        if (!part.token) {
            for (const char c : part.literal) {
                text += c;
                if (c == '{' || c == '}') {
                    text += c;
                }
            }
            continue;
        }
        text += '{';
        text += tokenSpelling(*part.token);
        // Width and letter case share the one place after the colon, and readToken sets at most
        // one of them. A width that equals the natural one is still written, as it is part of the
        // pattern.
        if (part.width > 0) {
            text += ':' + std::to_string(part.width);
        } else if (part.letterCase != LetterCase::Keep) {
            text += part.letterCase == LetterCase::Lower ? ":lower" : ":upper";
        }
        // "{model|}" comes back as "{model}", which parses to an equal part.
        if (!part.fallback.empty()) {
            text += '|' + part.fallback;
        }
        text += '}';
    }
    return text;
}

std::string_view tokenSpelling(TemplateToken token) {
    for (const auto& [each, spelling] : kSpellings) {
        if (each == token) {
            return spelling;
        }
    }
    return {};
}

// Built on the first call, in the order of the table; the reference stays valid for later calls.
const std::vector<TemplateToken>& allTemplateTokens() {
    static const std::vector<TemplateToken> tokens = [] {
        std::vector<TemplateToken> all;
        for (const auto& entry : kSpellings) {
            all.push_back(entry.first);
        }
        return all;
    }();
    return tokens;
}

TemplateParse parseTemplate(std::string_view text, TemplateUse use) {
    TemplateParse parsed;
    // Clears the parts, so that a failed parse does not hand on half a template.
    const auto fail = [&](const Failed& failed) {
        parsed.value.parts.clear();
        parsed.error = failed.error;
        parsed.at = failed.at;
        return parsed;
    };
    if (const auto failed = readParts(text, parsed.value.parts)) {
        return fail(*failed);
    }
    // An empty folder template is accepted and renders as an empty text. The dot check sees the
    // raw text, so slashes inside a fallback split levels there as well.
    if (use == TemplateUse::Folders) {
        if (!text.empty() && text.front() == '/') {
            return fail({TemplateError::Absolute, 0});
        }
        if (const auto failed = literalDotLevel(text)) {
            return fail(*failed);
        }
        return parsed;
    }
    // The whole text is searched, so a slash in a fallback is refused too.
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        return fail({TemplateError::Separator, slash});
    }
    // With every value that may be missing missing, the name would be empty.
    const bool alwaysWritten = std::any_of(
        parsed.value.parts.begin(), parsed.value.parts.end(), [](const TemplatePart& part) {
            return !part.token ? !part.literal.empty()
                               : !mayBeEmpty(*part.token) || !part.fallback.empty();
        });
    // "{model}" alone is refused and "{model|x}" is accepted. An empty text has no parts and is
    // refused here as well.
    if (!alwaysWritten) {
        return fail({TemplateError::MayBeEmpty, 0});
    }
    return parsed;
}

std::string renderTemplate(const PathTemplate& pattern, const TemplateValues& values,
                           const DateSettings& dates, TemplateUse use) {
    std::string out;
    for (const TemplatePart& part : pattern.parts) {
        out += part.token ? valueOf(part, values, dates) : part.literal;
    }
    // Dots are looked for only after joining, since one level can be made of several parts: a
    // literal "." before the value "." makes "..".
    if (use == TemplateUse::Folders) {
        return joinLevels(out);
    }
    neutraliseDots(out);
    return out;
}

int dayOfYear(const CivilDate& date) {
    return static_cast<int>(daysFromCivil(date) - daysFromCivil(CivilDate{date.year, 1, 1}) + 1);
}

int isoWeek(const CivilDate& date) {
    // The smallest numerator is 1 - 7 + 10 = 4, so the division rounds down. 2021-01-01, a Friday,
    // gives (1 - 5 + 10) / 7 = 0, which means the last week of 2020, week 53.
    const int week = (dayOfYear(date) - isoWeekday(date) + 10) / 7;
    if (week < 1) {
        return weeksInYear(date.year - 1);
    }
    // The last days of December may belong to the next year's first week: 2024-12-30, a Monday,
    // gives (365 - 1 + 10) / 7 = 53, but 2024 has 52 weeks.
    if (week > weeksInYear(date.year)) {
        return 1;
    }
    return week;
}

} // namespace brelk
