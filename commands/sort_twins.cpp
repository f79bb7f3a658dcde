// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_twins.h"

#include "core/collision_name.h"
#include "core/letter_case.h"
#include "core/windows_names.h"
#include "platform/posix/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

namespace brelk {

namespace {

std::int64_t mtimeNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::string withoutLastSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileDescriptor openRead(const std::string& path, int flags = 0) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags));
}

// Whether `name` is `wanted` or a name of its "(n)" series, where a transfer looks for twins;
// as a disk that folds case or makes names Windows-safe may show it.
bool inSeriesOf(const std::string& name, const std::string& wanted) {
    constexpr unsigned kLongestSeries = 10000;
    const auto folded = [](const std::string& text) {
        return changeLetterCase(windowsSafeName(text), false);
    };
    if (collisionFamily(name) != collisionFamily(wanted)) {
        return false;
    }
    const std::string shown = folded(name);
    for (unsigned number = 1; number <= kLongestSeries; ++number) {
        const std::optional<std::string> next = collisionName(wanted, number, 255);
        if (!next) {
            return false;
        }
        if (*next == name || folded(*next) == shown) {
            return true;
        }
    }
    return false;
}

// The walk of a destination, as a sort's host sees it: asked at every file whether to go on,
// the window serviced a few times a second.
class WalkShown : public IndexWalkHost {
public:
    explicit WalkShown(SortHost& host) : host_(host) {}
    bool keepGoing() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - serviced_ >= std::chrono::milliseconds(50)) {
            serviced_ = now;
            host_.serviceEvents();
        }
        return !host_.stopRequested();
    }
    void progress(const IndexWalk& walk) override { host_.showIndexing(walk); }

private:
    SortHost& host_;
    std::chrono::steady_clock::time_point serviced_ = std::chrono::steady_clock::now();
};

} // namespace

SortTwins::SortTwins(std::unique_ptr<ContentIndex> index, std::string root, TwinChoices choices,
                     ContentIndex::Digester digester)
    : index_(std::move(index)), root_(std::move(root)), choices_(choices),
      digester_(std::move(digester)), ownDigester_(static_cast<bool>(digester_)) {
    if (!digester_) {
        digester_ = digestOfDescriptor;
    }
}

Result<std::unique_ptr<SortTwins>> SortTwins::open(const std::string& base, TwinChoices choices,
                                                   SortHost& host) {
    using R = Result<std::unique_ptr<SortTwins>>;
    const ContentIndex::Digester digester = host.contentDigester();
    Result<std::unique_ptr<ContentIndex>> index =
        ContentIndex::open(host.contentIndexPath(), ContentIndex::kBusyWaitMs, digester);
    if (!index) {
        return R::failure(index.reason());
    }
    std::unique_ptr<SortTwins> twins(
        new SortTwins(std::move(index.value()), withoutLastSlash(base), choices, digester));
    if (choices.anywhere) {
        // A destination not made yet holds nothing to index.
        struct stat info {};
        if (::stat(twins->root_.c_str(), &info) == 0) {
            WalkShown shown(host);
            const Result<IndexWalk> walked = twins->index_->build(twins->root_, shown);
            if (!walked) {
                return R::failure(walked.reason());
            }
        }
    }
    return R::success(std::move(twins));
}

Result<bool> SortTwins::mayBeOnItsWay(int fd, std::uint64_t bytes,
                                      std::optional<ContentDigest>& digest) {
    using R = Result<bool>;
    for (auto& [row, coming] : onItsWay_) {
        if (coming.bytes != bytes) {
            continue;
        }
        if (!digest) {
            Result<ContentDigest> read = digester_(fd, {});
            if (!read) {
                return R::failure(read.reason());
            }
            digest = read.value();
        }
        if (!coming.digest) {
            // A source moved away already: only its outcome can tell.
            const FileDescriptor earlier = openRead(coming.source);
            Result<ContentDigest> read =
                earlier.valid() ? digester_(earlier.get(), {})
                                : Result<ContentDigest>::failure(failureOf(FailureKind::Other));
            if (!read) {
                return R::success(true);
            }
            coming.digest = read.value();
        }
        if (*coming.digest == *digest) {
            return R::success(true);
        }
    }
    return R::success(false);
}

Result<std::unique_ptr<SortTwins>> SortTwins::openAsItStands(const std::string& indexPath,
                                                             const std::string& base,
                                                             TwinChoices choices) {
    using R = Result<std::unique_ptr<SortTwins>>;
    Result<std::unique_ptr<ContentIndex>> index = ContentIndex::open(indexPath);
    if (!index) {
        return R::failure(index.reason());
    }
    return R::success(std::unique_ptr<SortTwins>(
        new SortTwins(std::move(index.value()), withoutLastSlash(base), choices, {})));
}

Result<SortTwins::Answer> SortTwins::twinOf(const std::string& source, const std::string& folder,
                                            const std::string& name) {
    using R = Result<Answer>;
    const FileDescriptor fd = openRead(source);
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        return R::failure(failureFromError(errno));
    }
    Answer answer;
    answer.bytes = static_cast<std::uint64_t>(info.st_size);
    // Only files are looked up; whatever else the transfer refuses on its own.
    if (!S_ISREG(info.st_mode)) {
        return R::success(answer);
    }
    // Under "twins anywhere" alone, a file of its size under its own name in its folder is the
    // transfer's to compare (IdenticalTwins): it is not read twice.
    const std::string wanted = name.empty() ? baseName(source) : name;
    struct stat there {};
    if (choices_.anywhere && !choices_.sorted && ::stat((folder + wanted).c_str(), &there) == 0 &&
        S_ISREG(there.st_mode) && there.st_size == info.st_size) {
        return R::success(answer);
    }
    std::optional<ContentDigest> digest;
    if (choices_.anywhere) {
        const Result<bool> coming = mayBeOnItsWay(fd.get(), answer.bytes, digest);
        if (!coming) {
            return R::failure(coming.reason());
        }
        if (coming.value()) {
            answer.finishGroupFirst = true;
            return R::success(answer);
        }
    }
    const Result<std::optional<IndexedTwin>> found =
        index_->findTwin(root_, fd.get(), digest, baseName(source), mtimeNs(info),
                         choices_.anywhere ? TwinRows::Any : TwinRows::Sorted);
    if (!found) {
        return R::failure(found.reason());
    }
    if (!found.value()) {
        return R::success(answer);
    }
    const std::string& twin = found.value()->path;
    // Under "twins anywhere" alone, a twin under its own name in its folder stays the
    // transfer's, which counts it as identical and removes a moved source as it always did.
    const bool inItsFolder =
        withoutLastSlash(twin.substr(0, twin.rfind('/') + 1)) == withoutLastSlash(folder) &&
        inSeriesOf(baseName(twin), wanted);
    if (!(inItsFolder && choices_.anywhere && !choices_.sorted)) {
        answer.twin = twin;
    }
    return R::success(answer);
}

void SortTwins::staged(std::size_t row, const std::string& source, std::uint64_t bytes) {
    if (choices_.anywhere) {
        onItsWay_[row] = OnItsWay{source, bytes, std::nullopt};
    }
}

void SortTwins::finished(const TransferGroup::Outcome& outcome) {
    onItsWay_.erase(outcome.row);
    if (broken_ || !outcome.result || outcome.identical) {
        return;
    }
    const std::string& path = outcome.result.value();
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    if (path.starts_with(prefix) && path.size() > prefix.size()) {
        finished_.emplace_back(path.substr(prefix.size()),
                               ownDigester_ ? std::nullopt : outcome.digest);
    }
}

Status SortTwins::flush() {
    if (broken_ || finished_.empty()) {
        finished_.clear();
        return succeeded();
    }
    Status done = index_->begin();
    if (done) {
        for (const auto& [relative, digest] : finished_) {
            // Opened as the disk shows it now; a file gone meanwhile is no row.
            const FileDescriptor fd = openRead(root_ + "/" + relative, O_NOFOLLOW);
            if (fd.valid()) {
                done = index_->record(root_, relative, fd.get(), digest);
            }
            if (!done) {
                break;
            }
        }
        // What was recorded before a failure stays.
        const Status committed = index_->commit();
        done = done ? committed : done;
    }
    finished_.clear();
    broken_ = !done;
    return done;
}

} // namespace brelk
