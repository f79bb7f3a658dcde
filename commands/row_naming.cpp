// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/row_naming.h"

#include "core/failure.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace brelk {

namespace {

// What the disks the sort writes to take as one name, in bytes.
constexpr std::size_t kNameLimit = 255;

// False without a template. RowNaming asks this once, so that rows don't have their time looked up
// for templates that don't use it.
bool usesTime(const std::optional<PathTemplate>& pattern) {
    return pattern && (pattern->uses(TemplateToken::Hour) || pattern->uses(TemplateToken::Minute) ||
                       pattern->uses(TemplateToken::Second));
}

std::string lastLevel(std::string_view path) {
    // Slashes at the end go first, so "2006/10/" gives "10", not an empty name; "/" alone gives an
    // empty one.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Empty both for a path without a slash and for one directly under the root, such as "/a".
std::string_view folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// "a.tar.gz": "a.tar" and "gz"; a name that begins with its only dot has no extension.
std::pair<std::string, std::string> nameAndExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Every level of `relative` ("2006/10/") one the disk can hold.
std::optional<Failure> checkLevels(const std::string& base, const std::string& relative) {
    std::size_t begin = 0;
    // "2006/10/" is checked as "2006" and "10"; the slash at the end leaves `begin` at the size,
    // which ends the loop.
    while (begin < relative.size()) {
        std::size_t end = relative.find('/', begin);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string_view level(relative.data() + begin, end - begin);
        // Either of these would make the path lead to another folder than its levels say.
        if (level == "." || level == "..") {
            return failureOf(FailureKind::InvalidFolderName, base + relative);
        }
        // Bytes are counted, not characters: 127 Cyrillic letters of two bytes each fit, 128 make
        // 256 bytes and are refused. The failure's path ends at the level that is too long.
        if (level.size() > kNameLimit) {
            return Failure{FailureKind::NameRefused, ENAMETOOLONG, base + relative.substr(0, end)};
        }
        begin = end + 1;
    }
    return std::nullopt;
}

} // namespace

// Starts from the folder the caller chose and replaces it only when there is a folder template and
// the row goes by date. Without a name template place.name stays empty. The folder is settled
// before the name, so that a refused name is reported with the folder it was meant for.
Result<RowPlace> placeByTemplates(const std::string& base, std::string folder,
                                  const std::optional<PathTemplate>& folders,
                                  const std::optional<PathTemplate>& names,
                                  const TemplateValues& values, bool byDate,
                                  const DateSettings& dates) {
    using R = Result<RowPlace>;
    RowPlace place{std::move(folder), {}};
    if (folders && byDate) {
        const std::string relative = renderTemplate(*folders, values, dates, TemplateUse::Folders);
        if (const std::optional<Failure> refused = checkLevels(base, relative)) {
            return R::failure(*refused);
        }
        // Joined as they are, so `base` must bring its own slash at the end: "photos" and "2006/"
        // would give "photos2006/".
        place.folder = base + relative;
    }
    if (names) {
        std::string name = renderTemplate(*names, values, dates, TemplateUse::Name);
        // A template that doesn't mention the extension still keeps it: "2006-10-05" for "a.JPG"
        // becomes "2006-10-05.JPG". It is added before the checks, so the length limit covers it.
        if (!names->uses(TemplateToken::Ext) && !values.ext.empty()) {
            name += '.';
            name += values.ext;
        }
        if (name.empty() || name == "." || name == "..") {
            return R::failure(failureOf(FailureKind::NameRefused, place.folder + name));
        }
        if (name.size() > kNameLimit) {
            return R::failure(Failure{FailureKind::NameRefused, ENAMETOOLONG, place.folder + name});
        }
        place.name = std::move(name);
    }
    return R::success(std::move(place));
}

// usesTime() reads the members, since the parameters have been moved from by then; wantsTime_
// therefore has to be initialised after both.
RowNaming::RowNaming(std::optional<PathTemplate> folders, std::optional<PathTemplate> names)
    : folders_(std::move(folders)), names_(std::move(names)),
      wantsTime_(usesTime(folders_) || usesTime(names_)) {}

// Each call advances the counters, so it must run once per row, in the order the rows are to be
// numbered; a second call for the same row would leave a gap.
TemplateValues RowNaming::valuesOf(const ResultsList& list, int row, const CivilDate& date,
                                   DateSource source, bool dated) {
    TemplateValues values;
    const std::string_view path = list.path(row);
    if (dated) {
        values.date = date;
    }
    // The time of day is known for a modification date alone: the file's own mtime, as the
    // search found it.
    if (wantsTime_ && dated && source == DateSource::Modified) {
        if (const ListedDate modified = list.date(ResultsList::Modified, row); modified.time) {
            const int secondsOfDay = modified.time->secondsOfDay();
            // 47109 seconds give 13:05:09.
            values.hour = secondsOfDay / 3600;
            values.minute = secondsOfDay / 60 % 60;
            values.second = secondsOfDay % 60;
        }
    }
    values.source = std::string(dateSourceName(source));
    auto [name, ext] = nameAndExtension(lastLevel(path));
    values.name = std::move(name);
    values.ext = std::move(ext);
    // For "/a/b/c.jpg" the folder is "b" and the parent "a"; a level the path doesn't have comes
    // out empty.
    const std::string_view folder = folderOf(path);
    values.folder = lastLevel(folder);
    values.parent = lastLevel(folderOf(folder));
    values.seq = ++seq_;
    // A day not seen before starts from 0, so its first row gets 1. Rows without a date keep the
    // default one and so share a single count.
    values.daySeq = ++daySeq_[{values.date.year, values.date.month, values.date.day}];
    return values;
}

// Chooses the row's date, gathers the template values and leaves the building of the path to
// placeByTemplates(). The counters have advanced by then, so a row whose place is refused has
// still used up its numbers.
Result<RowPlace> RowNaming::place(const std::string& base, std::string folder,
                                  const ResultsList& list, int row, SortRule rule,
                                  const DateLevels& levels, const DateSettings& dates,
                                  const std::optional<CivilDate>& taken, DateSource source) {
    using R = Result<RowPlace>;
    RowPlace place{std::move(folder), {}};
    // Without templates the folder goes back unchanged and no number is used up.
    if (!folders_ && !names_) {
        return R::success(std::move(place));
    }
    // The date the row goes by, as destinationFolder() chose it; none for the undated folder.
    std::optional<CivilDate> date;
    if (rule == SortRule::DateTaken && taken && isValidDate(*taken)) {
        // A taken date that is missing or invalid falls to the branch below, which gives the
        // modification date only if no undated folder is set; with one, the row stays without a
        // date.
        date = taken;
    } else if (rule != SortRule::DateTaken || levels.undated.empty()) {
        date = dateOf(
            list.date(rule == SortRule::CreationDate ? ResultsList::Created : ResultsList::Modified,
                      row),
            dates);
    }
    const TemplateValues values =
        valuesOf(list, row, date.value_or(CivilDate{}), source, date.has_value());
    // When sorting by extension the folder template is passed over and the caller's folder stays;
    // the name template still applies.
    const bool byDate = rule != SortRule::Extension && date.has_value();
    return placeByTemplates(base, std::move(place.folder), folders_, names_, values, byDate, dates);
}

} // namespace brelk
