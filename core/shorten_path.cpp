// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shorten_path.h"

#include "core/utf8.h"

#include <vector>

namespace brelk {

// Splits the path at the separators, sets the last part aside as the tail and adds leading parts
// until the limit is reached.
std::string ShortenPath(std::string_view path, std::size_t limit, char separator) {
    if (path.find(separator) == std::string_view::npos) {
        return std::string(path);
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t sep = path.find(separator); sep != std::string_view::npos;
         sep = path.find(separator, start)) {
        parts.push_back(path.substr(start, sep - start));
        start = sep + 1;
    }
    // A trailing separator adds no empty part, so "a/b/" has the tail "b".
    if (start < path.size()) {
        parts.push_back(path.substr(start));
    }
    const std::string_view tail = parts.back();
    parts.pop_back();

    const std::size_t tailLength = utf8Length(tail);
    std::string result;
    std::size_t resultLength = 0;
    std::size_t next = 0;
    // For "aaa/bbb/ccc/d.txt" and limit 10 the sums are 5, 9 and 13, which gives
    // "aaa/bbb/../d.txt".
    while (resultLength + tailLength < limit && next < parts.size()) {
        result += parts[next];
        result += separator;
        resultLength += utf8Length(parts[next]) + 1;
        ++next;
    }
    if (next < parts.size()) {
        result += "..";
        result += separator;
    }
    result += tail;
    return result;
}

} // namespace brelk
