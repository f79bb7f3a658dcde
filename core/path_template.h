// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

// The values a template's tokens name, in the braces the person writes: "{year}/{month}".
enum class TemplateToken : std::uint8_t {
    Year,      // year: four digits
    Month,     // month: two digits
    MonthName, // month-name: the stand-alone name, as the month folders have it
    Day,       // day
    Hour,      // hour
    Minute,    // minute
    Second,    // second
    DayOfYear, // doy: 001..366
    Week,      // week: the ISO 8601 week, 01..53
    Source,    // source: where the date came from
    Name,      // name: the original name without its extension
    Ext,       // ext: the extension, without its dot
    Folder,    // folder: the name of the folder the file was found in
    Parent,    // parent: the name of that folder's parent
    Make,      // make: the camera's maker
    Model,     // model: the camera's model
    Seq,       // seq: the file's number within the sort, from 1
    DaySeq,    // day-seq: its number within its day's files, from 1
};

enum class LetterCase : std::uint8_t { Keep, Lower, Upper };

// One piece of a template: literal text, or a token with what the person added to it.
struct TemplatePart {
    std::string literal; // the text itself, when there is no token
    std::optional<TemplateToken> token;
    int width = 0; // a number's least digits ({seq:4} is 0001)
    LetterCase letterCase = LetterCase::Keep;
    std::string fallback; // written where the value is empty: {model|Без камеры}
    friend bool operator==(const TemplatePart&, const TemplatePart&) = default;
};

struct PathTemplate {
    std::vector<TemplatePart> parts;
    bool uses(TemplateToken token) const;
};

// Why a template text is no template; `at` is the byte it was seen at.
enum class TemplateError : std::uint8_t {
    None,
    Unclosed,     // "{year" without its "}"
    StrayBrace,   // a "}" that closes nothing
    UnknownToken, // "{colour}"
    BadWidth,     // a width that is no number of 1 to 9 digits, or one given to a text
    BadModifier,  // ":" followed by neither a width nor lower or upper
    Absolute,     // a folder template that begins with "/"
    DotLevel,     // a level that is "." or ".."
    Separator,    // a "/" in a name template
    MayBeEmpty,   // a name template that gives an empty name where its values are empty
};

struct TemplateParse {
    PathTemplate value;
    TemplateError error = TemplateError::None;
    std::size_t at = 0;
    bool ok() const { return error == TemplateError::None; }
};

// What a template is for: the folders below the destination (levels split by "/"), or a file's
// name without its extension.
enum class TemplateUse : std::uint8_t { Folders, Name };

// Reads `text`, "{{" and "}}" standing for the braces themselves.
TemplateParse parseTemplate(std::string_view text, TemplateUse use);

// The text that reads back as `pattern` ("{{" for a literal brace): how the journal names it.
std::string templateText(const PathTemplate& pattern);

// The spelling of each token, as written between the braces.
std::string_view tokenSpelling(TemplateToken token);
const std::vector<TemplateToken>& allTemplateTokens();

// The values of one file. A value that is not known (no camera model, no time) is empty.
struct TemplateValues {
    CivilDate date{};
    std::optional<int> hour, minute, second;
    std::string source;
    std::string name;
    std::string ext;
    std::string folder;
    std::string parent;
    std::string make;
    std::string model;
    std::uint64_t seq = 0;
    std::uint64_t daySeq = 0;
};

// The template's text for `values`. A "/" inside a value becomes "_", so that a value never
// adds a level; a folder template's empty levels (from empty values) are dropped, and the
// result ends with "/" unless it is empty.
std::string renderTemplate(const PathTemplate& pattern, const TemplateValues& values,
                           const DateSettings& dates, TemplateUse use);

// 1..366, and the ISO 8601 week (1..53) of a valid date.
int dayOfYear(const CivilDate& date);
int isoWeek(const CivilDate& date);

} // namespace brelk
