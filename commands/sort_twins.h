// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_host.h"
#include "core/result.h"
#include "platform/journal/content_index.h"
#include "platform/posix/content_digest.h"
#include "platform/transfer/transfer_group.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brelk {

// Which files a sort leaves where they are for the content they share with the destination.
struct TwinChoices {
    bool sorted = false; // sorted into it before ("Пропускать уже отсортированные")
    bool anywhere = false; // anywhere below it, or earlier in the run ("Пропускать одинаковые")
    bool any() const { return sorted || anywhere; }
};

// The twin decision of a sort: before each row, whether the destination holds its content
// already (the content index's findTwin: size, then the same name at the same or a shifted
// clock, then digest; always confirmed byte by byte); after each file written, its row in the
// index. A file identical to one staged earlier in the run is found once that file is on disk:
// when a file of the same size is still on its way and its digest is the same (or can no
// longer be read at its source), the sort is asked to finish its group first.
class SortTwins {
public:
    // What the index answered for a source.
    struct Answer {
        std::optional<std::string> twin; // where the same bytes are now
        bool finishGroupFirst = false;   // the same content may be on its way: ask again after
        std::uint64_t bytes = 0;         // the source's size
    };

    // The host's index (contentIndexPath()) for the destination `base`; with
    // `choices.anywhere`, the files below `base` are indexed first (those known and unchanged
    // are not read again), the host shown the progress and asked whether to go on: a stop
    // fails as Cancelled. The host's contentDigester() replaces the digests of copies and of
    // files read (a test's collisions).
    static Result<std::unique_ptr<SortTwins>> open(const std::string& base, TwinChoices choices,
                                                   SortHost& host);
    // The index at `indexPath` as it stands, not walked: a preview's, which writes nothing to
    // the disks (the index, a cache of them, may drop or bring up to date a row it reads).
    static Result<std::unique_ptr<SortTwins>>
    openAsItStands(const std::string& indexPath, const std::string& base, TwinChoices choices);

    // The twin of the file at `source` (followed as a copy follows it), which would go into
    // `folder` (ending in '/') as `name`. A twin there under a name of its own family is the
    // transfer's to find (IdenticalTwins): none is named here.
    Result<Answer> twinOf(const std::string& source, const std::string& folder,
                          const std::string& name);
    // The file at `source` of `bytes` was staged as `row`: its outcome will come.
    void staged(std::size_t row, const std::string& source, std::uint64_t bytes);
    // What became of a staged file: a file written below the base gets its row at the next
    // flush().
    void finished(const TransferGroup::Outcome& outcome);
    // The rows of the files finished since, in one transaction. A failure is the index's, told
    // once by the caller; later outcomes are then not recorded.
    Status flush();
    // Whether copies should take their digest as their bytes pass (StageRequest::digest).
    bool digestsCopies() const { return !ownDigester_; }

private:
    // A file staged, its outcome not in yet.
    struct OnItsWay {
        std::string source;
        std::uint64_t bytes = 0;
        std::optional<ContentDigest> digest; // read once a file of its size came
    };

    SortTwins(std::unique_ptr<ContentIndex> index, std::string root, TwinChoices choices,
              ContentIndex::Digester digester);
    // Whether a file on its way may hold the bytes of `fd` (`digest` filled once read).
    Result<bool> mayBeOnItsWay(int fd, std::uint64_t bytes, std::optional<ContentDigest>& digest);

    std::unique_ptr<ContentIndex> index_;
    std::string root_; // the base without its last '/', the index's key
    TwinChoices choices_;
    ContentIndex::Digester digester_; // the host's, or XXH3
    bool ownDigester_;
    bool broken_ = false;
    // Files finished, not yet recorded: their paths below the root and the copies' digests.
    std::vector<std::pair<std::string, std::optional<ContentDigest>>> finished_;
    std::map<std::size_t, OnItsWay> onItsWay_; // by row
};

} // namespace brelk
