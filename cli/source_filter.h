// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/folder_scan.h"
#include "core/wildcard.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brelk {

// The search of one source as the command line asks for it, over another search (`inner`):
// entries whose names match one of `excludes` are left out, a file is not listed and a folder
// not entered; with `onlyNames`, the start folder lists just the entries of those names, so
// that files named on the command line are listed as themselves, from one walk of the folder
// that holds them.
class SourceFilter : public DirectorySearch {
public:
    SourceFilter(DirectorySearch& inner, const std::vector<WildcardPattern>& excludes,
                 const std::set<std::string>* onlyNames = nullptr)
        : inner_(inner), excludes_(excludes), onlyNames_(onlyNames) {}

    void beginWalk(const WildcardPattern& pattern) override { inner_.beginWalk(pattern); }
    OpenedListing open(const std::string& folderPath) override;
    OpenedListing openSubfolder(const std::string& folderPath, std::size_t parentLength) override;
    void endWalk() override { inner_.endWalk(); }
    std::string currentDirectory() override { return inner_.currentDirectory(); }

private:
    OpenedListing filtered(OpenedListing listing, const std::set<std::string>* onlyNames);

    DirectorySearch& inner_;
    const std::vector<WildcardPattern>& excludes_;
    const std::set<std::string>* onlyNames_;
};

} // namespace brelk
