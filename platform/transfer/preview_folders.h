// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/transfer/folder_view.h"

#include <cstdint>
#include <map>
#include <string>

namespace brelk {

// The destination folders of a preview, each a read-only view looked up once per preview as
// DestinationFolders::open would come to it (findDestination()). The views used last stay
// open, as many as the descriptors allow (a sort by day may name thousands of folders); another
// is opened again when a row goes there, keeping the names given in it.
class PreviewFolders {
public:
    PreviewFolders();

    struct Found {
        ReadOnlyFolderView* view = nullptr;
        bool firstTime = false;   // the first look-up of this path
        std::string firstMissing; // then: the first level the sort would make, if any
    };
    // The view of the folder `path` (ending in '/'), below `base` when it begins with it.
    Result<Found> view(const std::string& base, const std::string& path);

private:
    struct Kept {
        ReadOnlyFolderView view;
        std::uint64_t used = 0;
    };
    void closeLeastRecent();

    std::map<std::string, Kept> folders_;
    std::size_t open_ = 0;
    std::uint64_t clock_ = 0;
    std::size_t mostOpen_;
};

} // namespace brelk
