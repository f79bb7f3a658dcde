// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace brelk {

// Whether `wanted` is `own` in another letter case (ASCII only) on a disk whose folder `folderFd`
// answers to `wanted` though it holds no entry of exactly that name (FAT, exFAT): the name
// `wanted` is then the file `own` itself, and a plain rename only changes its case. A disk that
// tells case apart holds `wanted` as an entry of its own or not at all, and gets false.
bool onlyItsCaseChanges(int folderFd, const std::string& own, const std::string& wanted);

} // namespace brelk
