#pragma once

#include "core/file_stamp.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// The same file: one device, one inode.
bool sameFile(const struct stat& a, const struct stat& b);

// Whether the file changed since `before`: another file, its data (size, mtime) or anything
// about it (ctime: an edit whose tool puts the mtime back still moves the ctime).
bool changedSince(const struct stat& before, const struct stat& after);

FileStamp stampOf(const struct stat& info);
// The stamp of what stands at `path` itself (a link is not followed); none when nothing does.
std::optional<FileStamp> stampAt(const std::string& path);

} // namespace brelk
