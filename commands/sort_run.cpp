#include "commands/sort_run.h"

#include "platform/desktop/ui_text_translated.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/transfer_group.h"

#include <chrono>

namespace brelk {

namespace {

// Commits the group and reports what failed in it, also on the way out of the sort, which
// every way (the end, "Отмена", an error, a closed window) leaves with the last names on disk.
class GroupCommitter {
public:
    GroupCommitter(TransferGroup& group, SortHost& host, SortSummary& summary,
                   const std::string& base)
        : group_(group), host_(host), summary_(summary), base_(base) {}
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    ~GroupCommitter() { finishSort(); }

    void finishSort() {
        if (finished_) {
            return;
        }
        finished_ = true;
        const Status synced = group_.syncDestinationsAtEnd();
        reportFinished();
        if (!synced) {
            host_.reportFailure(base_, synced.reason());
        }
    }

    // Both return whether a file failed.
    bool commit() {
        group_.commit();
        return reportFinished();
    }
    bool reportFinished() {
        bool failed = false;
        for (const TransferGroup::Outcome& outcome : group_.takeFinished()) {
            if (!outcome.result) {
                host_.reportFailure(outcome.source, outcome.result.reason());
                failed = true;
            } else if (outcome.identical) {
                ++summary_.identical;
            }
        }
        return failed;
    }

private:
    TransferGroup& group_;
    SortHost& host_;
    SortSummary& summary_;
    const std::string& base_;
    bool finished_ = false;
};

// Counts the data the transfer writes for the sort's pace, and passes everything on to the
// window's observer. A rename within a disk writes no data and counts none.
class CountingObserver : public TransferObserver {
public:
    explicit CountingObserver(TransferObserver* window) : window_(window) {}
    void begin(const std::string& source, std::uint64_t bytes) override {
        fileDone_ = 0;
        if (window_ != nullptr) {
            window_->begin(source, bytes);
        }
    }
    bool progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override {
        if (doneBytes > fileDone_) {
            bytes_ += doneBytes - fileDone_;
            fileDone_ = doneBytes;
        }
        return window_ == nullptr || window_->progress(doneBytes, totalBytes);
    }
    void end() override {
        if (window_ != nullptr) {
            window_->end();
        }
    }
    std::uint64_t bytes() const { return bytes_; }

private:
    TransferObserver* window_;
    std::uint64_t bytes_ = 0;
    std::uint64_t fileDone_ = 0;
};

// Dates are read this many rows ahead of the sort: enough to keep every reader busy.
constexpr int kReadAhead = 64;

} // namespace

Result<SortSummary> runSortRows(const ResultsList& list, int total, const std::string& base,
                                const DateSettings& dates, SortHost& host, DateReaders* readers) {
    using R = Result<SortSummary>;
    SortSummary summary;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t written = 0; // by the observers of the rows done
    std::unique_ptr<DateReaders> ownReaders;
    int queued = 0; // the rows up to this one are queued to have their dates read
    DestinationFolders folders;
    TransferGroup group;
    GroupCommitter committer(group, host, summary, base);
    // Every way out finishes the group so far; an error finishes it as the committer goes.
    const auto finish = [&](bool completed) {
        committer.finishSort();
        summary.completed = completed;
        return R::success(summary);
    };
    for (int row = 1; row < total; ++row) {
        host.serviceEvents();
        if (host.stopRequested()) {
            return finish(false);
        }
        host.showProgress(row);
        const SortRule rule = host.rule();
        std::optional<CivilDate> taken;
        if (rule == SortRule::DateTaken) {
            if (readers == nullptr) {
                ownReaders = std::make_unique<DateReaders>();
                readers = ownReaders.get();
            }
            for (queued = std::max(queued, row); queued < std::min(total - 1, row + kReadAhead);) {
                ++queued;
                readers->expect(static_cast<std::uint64_t>(queued),
                                list.cell(ResultsList::Path, queued));
            }
            const std::optional<TakenDate> read = readers->take(
                static_cast<std::uint64_t>(row), list.cell(ResultsList::Path, row), [&host] {
                    host.serviceEvents();
                    return !host.stopRequested();
                });
            if (!read) {
                return finish(false);
            }
            if (read->outcome == TakenOutcome::Date) {
                taken = read->date;
            }
            summary.undated += read->outcome == TakenOutcome::None ? 1 : 0;
            summary.unreadable += read->outcome == TakenOutcome::Unreadable ? 1 : 0;
        }
        const DateLevels levels{host.monthLevel(), host.dayLevel(), host.layout()};
        const Result<std::string> folder =
            destinationFolder(base, list, row, rule, levels, dates, taken);
        if (!folder) {
            return R::failure(folder.reason());
        }
        // Read now: the progress window services events, and "clear" may rewrite the row.
        const std::string source = list.cell(ResultsList::Path, row);
        host.showSource(source);
        const std::string& path = folder.value();
        const bool below = path.compare(0, base.size(), base) == 0;
        const Result<KeptFolder> opened =
            below ? folders.open(base, path.substr(base.size())) : folders.open(path, {});
        if (!opened) {
            host.reportFailure(source, opened.reason());
            continue;
        }
        CountingObserver counted(host.observer());
        const StageRequest request{source, path, host.mode(), &counted,
                                   host.skipIdentical() ? IdenticalTwins::Skip
                                                        : IdenticalTwins::Write};
        const Status staged = group.stage(request, opened.value());
        written += counted.bytes();
        host.showPace({row, total - 1, written,
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count()});
        // A file cancelled in the progress window is no failure to report.
        if (!staged && staged.reason().kind != FailureKind::Cancelled) {
            host.reportFailure(source, staged.reason());
        }
        // A folder kept open may have gone meanwhile: after any failure (a file handled on a
        // thread reports it a few rows later) the next row opens its folder afresh, and with
        // each group the kept folders are checked to be still at their paths.
        const bool due = group.due();
        const bool failedLater = due ? committer.commit() : committer.reportFinished();
        if (!staged || failedLater) {
            folders.forget();
        } else if (due) {
            folders.checkAgain();
        }
    }
    return finish(true);
}

std::string sortSummaryText(const SortSummary& summary) {
    std::string text;
    if (summary.identical > 0) {
        text = uiText(BRELK_TR_N("brelk::SortRun", "Пропущено одинаковых: %n"), summary.identical);
    }
    if (summary.undated > 0) {
        // Russian's own two forms here ("у 1 файла", "у 21 файла", "у 5 файлов"); each is
        // translated with the plural forms of the user's language.
        const int n = summary.undated;
        const std::string undated =
            n % 10 == 1 && n % 100 != 11
                ? uiText(BRELK_TR_N("brelk::SortRun",
                                    "Дата съёмки не найдена у %n файла: взята дата изменения"),
                         n)
                : uiText(BRELK_TR_N("brelk::SortRun",
                                    "Дата съёмки не найдена у %n файлов: взята дата изменения"),
                         n);
        text += std::string(text.empty() ? "" : "; ") + undated;
    }
    if (summary.unreadable > 0) {
        const int n = summary.unreadable;
        const std::string unreadable =
            n % 10 == 1 && n % 100 != 11
                ? uiText(BRELK_TR_N(
                             "brelk::SortRun",
                             "Дату съёмки не удалось прочитать у %n файла: взята дата изменения"),
                         n)
                : uiText(BRELK_TR_N(
                             "brelk::SortRun",
                             "Дату съёмки не удалось прочитать у %n файлов: взята дата изменения"),
                         n);
        text += std::string(text.empty() ? "" : "; ") + unreadable;
    }
    return text;
}

} // namespace brelk
