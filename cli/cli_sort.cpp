// SPDX-License-Identifier: GPL-3.0-or-later
// `brelk sort`: the window's search and sort, run without a window.
#include "cli/cli_commands_run.h"
#include "cli/cli_journal_open.h"
#include "cli/cli_output.h"
#include "cli/cli_preview.h"
#include "cli/progress_line.h"
#include "cli/source_filter.h"

#include "commands/search_run.h"
#include "commands/sort_run.h"
#include "core/quoted_name.h"
#include "platform/desktop/locale_settings.h"
#include "platform/desktop/ui_text_translated.h"
#include "platform/posix/cached_stat.h"
#include "platform/posix/stop_signals.h"
#include "platform/removable/eject_text.h"
#include "platform/removable/removable_disk.h"
#include "platform/search/prefetching_directory_search.h"
#include "platform/transfer/writable_destination.h"
#include "text/failure_text.h"
#include "text/sort_summary_text.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>

namespace brelk {

namespace {

bool stopAsked() {
    return stopSignal() != 0;
}

// The folders are searched one after the other into one list, as the window's append box
// does: a file found again is listed once.
// A dry run plans and writes each row once the search has listed it.
class CliScanHost : public ScanHost {
public:
    CliScanHost(bool append, StreamedPreview* preview) : append_(append), preview_(preview) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopAsked(); }
    bool appendMode() const override { return append_; }
    void showCounter(int rowBeingFilled) override {
        if (preview_ != nullptr) {
            preview_->listedBefore(rowBeingFilled);
        }
    }

private:
    bool append_;
    StreamedPreview* preview_;
};

// A long file asked to stop is given up as "Отмена" in its progress window gives it up: its
// source stays, nothing of it is left in the destination.
class StopOnSignal : public TransferObserver {
public:
    void begin(const std::string& /*source*/, std::uint64_t /*bytes*/) override {}
    bool progress(std::uint64_t /*done*/, std::uint64_t /*total*/) override { return !stopAsked(); }
    void end() override {}
};

class CliSortHost : public SortHost {
public:
    // `tellsNumber`: the journal's number for the sort is told as soon as it is given.
    CliSortHost(const SortChoices& choices, SortJournal* journal, ProgressLine& progress,
                bool tellsNumber)
        : choices_(choices), journal_(journal), progress_(progress), tellsNumber_(tellsNumber) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopAsked(); }
    void showProgress(int /*row*/) override {}
    void showSource(const std::string& /*source*/) override {}
    void showPace(const SortPace& pace) override { progress_.showPace(pace); }
    SortRule rule() const override { return choices_.rule; }
    bool monthLevel() const override { return choices_.month; }
    bool dayLevel() const override { return choices_.day; }
    FolderLayout layout() const override { return choices_.layout; }
    TransferMode mode() const override { return choices_.mode; }
    bool skipIdentical() const override { return choices_.skipIdentical; }
    bool skipClutter() const override { return choices_.skipClutter; }
    bool skipSorted() const override { return choices_.skipSorted; }
    bool companions() const override { return choices_.companions; }
    std::string undatedFolder() const override { return choices_.undated; }
    ClockRules clockRules() const override { return choices_.clock; }
    std::optional<PathTemplate> folderTemplate() const override { return choices_.folders; }
    std::optional<PathTemplate> nameTemplate() const override { return choices_.names; }
    TransferObserver* observer() override { return &stopOnSignal_; }
    void reportFailure(const std::string& source, const Failure& failure) override {
        progress_.clear();
        tellError(quotedName(source) + ": " + shownFailureText(failure));
        if (!stopsTheSort(failure)) {
            reasons_.emplace(source, failureText(failure));
        }
    }
    // Metadata not kept is told on its file's line, as cp and mv tell it; a date that is not
    // the date taken is in --json's date_source and the summary's counts.
    void reportNote(const FileNote& note) override {
        if (note.kind != NoteKind::MetadataNotKept && note.kind != NoteKind::CompanionNameTaken) {
            return;
        }
        progress_.clear();
        tellError(quotedName(note.source) + ": " + noteText(note));
        warnings_.emplace(note.source, noteText(note));
    }
    SortJournal* journal() override { return journal_; }
    // Before any file: a sort killed on the way can still be taken back by it.
    void sortBegun(std::int64_t sortId) override {
        sortId_ = sortId;
        if (tellsNumber_) {
            progress_.clear();
            writeError(
                uiText(BRELK_TR("brelk::Cli", "Сортировка № %1 записывается в журнал; отменить её: "
                                              "brelk undo %1"),
                       {std::to_string(sortId)}) +
                "\n");
        }
    }
    // A failure that stops the sort is told once, but each file it failed has its line.
    void sortEnded(const SortSummary& summary) override {
        dateSources_ = summary.dateSources;
        for (const FailedFile& failed : summary.failures) {
            if (stopsTheSort(failed.failure)) {
                reasons_.emplace(failed.source, failureText(failed.failure));
            }
        }
    }
    std::string choicesText() const override { return cliChoicesText(choices_); }
    // Files left where they are for their content: not in the journal, nothing was done.
    void reportSkipped(const SkippedFile& skipped) override { skipped_.push_back(skipped); }
    const std::vector<SkippedFile>& skipped() const { return skipped_; }

    // The number the journal gave this sort, also one that ended with an error.
    std::optional<std::int64_t> sortId() const { return sortId_; }
    // The failures of the sort, worded, by source.
    const std::multimap<std::string, std::string>& reasons() const { return reasons_; }
    // The metadata not kept, worded, by source.
    const std::multimap<std::string, std::string>& warnings() const { return warnings_; }
    // Where row `row`'s date came from.
    DateSource dateSource(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < dateSources_.size()
                   ? dateSources_[static_cast<std::size_t>(row)]
                   : DateSource::None;
    }

private:
    const SortChoices& choices_;
    SortJournal* journal_; // none: --no-journal, and the journal could not be opened
    ProgressLine& progress_;
    bool tellsNumber_;
    StopOnSignal stopOnSignal_;
    std::multimap<std::string, std::string> reasons_;
    std::multimap<std::string, std::string> warnings_;
    std::vector<DateSource> dateSources_;
    std::optional<std::int64_t> sortId_;
    std::vector<SkippedFile> skipped_;
};

// What the sources are searched as: a folder walked, or files named, which are listed from one
// walk of the folder that holds them (files given one after the other in one folder, as a
// shell's wildcard gives them, are one walk).
struct SourceWalk {
    std::string folder;
    std::set<std::string> names; // empty: the whole folder
};

// The walks of the sources in their order, or the line that says why one can't be searched.
struct SourceWalks {
    std::vector<SourceWalk> walks;
    std::string refusal;
};

SourceWalks sourceWalks(const std::vector<std::string>& sources) {
    SourceWalks out;
    std::vector<SourceWalk>& walks = out.walks;
    for (const std::string& source : sources) {
        struct stat info {};
        const int error = cachedStat(AT_FDCWD, source.c_str(), 0, info);
        if (error == ENOENT || error == ENOTDIR) {
            out.refusal =
                uiText(BRELK_TR("brelk::Cli", "«%1»: нет такой папки или файла"), {source});
            return out;
        }
        if (error != 0 || S_ISDIR(info.st_mode)) {
            // A folder, or one that can't be looked at: the search says why.
            walks.push_back({source, {}});
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            out.refusal =
                uiText(BRELK_TR("brelk::Cli", "«%1»: не папка и не обычный файл"), {source});
            return out;
        }
        const std::size_t slash = source.find_last_of('/');
        const std::string folder = source.substr(0, slash + 1);
        const std::string name = source.substr(slash + 1);
        if (walks.empty() || walks.back().names.empty() || walks.back().folder != folder) {
            walks.push_back({folder, {}});
        }
        walks.back().names.insert(name);
    }
    return out;
}

int stoppedStatus() {
    return kCliSignalBase + stopSignal();
}

// The summary goes where it does not mix with the JSON lines.
void writeSummary(const CliRequest& request, const std::string& text) {
    request.json ? writeError(text + "\n") : writeOut(text + "\n");
}

// Each file's outcome as the journal holds it (the sort's own number, as the sort gave it), and
// the failures it never saw, as JSON lines or as lines of text.
void writeOutcomes(SortJournal* journal, std::optional<std::int64_t> sortId,
                   const CliSortHost& host, const ResultsList& list, bool json) {
    std::multimap<std::string, std::string> unseen = host.reasons();
    std::multimap<std::string, std::string> warnings = host.warnings();
    const Result<std::vector<JournalFile>> files =
        journal != nullptr && sortId
            ? journal->files(*sortId)
            : Result<std::vector<JournalFile>>::failure(failureOf(FailureKind::Other));
    if (journal != nullptr && sortId && !files) {
        tellError(shownFailureText(files.reason()));
    }
    if (files) {
        for (const JournalFile& file : files.value()) {
            std::optional<std::string> reason;
            if (const auto found = unseen.find(file.source); found != unseen.end()) {
                reason = found->second;
                unseen.erase(found);
            } else if (file.failure) {
                reason = failureText(*file.failure);
            }
            std::optional<std::string> warning;
            if (const auto found = warnings.find(file.source); found != warnings.end()) {
                warning = found->second;
                warnings.erase(found);
            }
            writeOut(json ? sortedJson(file, reason, host.dateSource(file.seq), warning)
                          : sortedText(file, reason));
        }
    }
    for (const SkippedFile& skipped : host.skipped()) {
        writeOut(json ? skippedJson(skipped) : skippedText(skipped));
    }
    // The rows of the failures the journal never saw, for their dates' sources: looked up in
    // one pass, only when there are any.
    std::map<std::string, DateSource> unseenSources;
    for (int row = 1; !unseen.empty() && row < list.rowCount(); ++row) {
        const std::string source(list.path(row));
        if (unseen.count(source) != 0) {
            unseenSources.emplace(source, host.dateSource(row));
        }
    }
    for (const auto& [source, reason] : unseen) {
        const auto found = unseenSources.find(source);
        writeOut(json ? failedJson(source, reason,
                                   found != unseenSources.end() ? found->second : DateSource::None)
                      : quotedName(source) + ": " + reason + "\n");
    }
}

// --eject, once every name of the sort is on disk: each removable disk of the sources, one line
// each.
int ejectSources(const CliRequest& request) {
    bool failed = false;
    for (const Ejected& ejected : ejectDisksOf(request.sources)) {
        if (ejected.done) {
            writeSummary(request, ejectedText(ejected));
        } else {
            tellError(ejectFailureText(ejected.failure));
            failed = true;
        }
    }
    return failed ? kCliSomeFailed : kCliDone;
}

// The sort's status, then the eject's when it was asked for and every name is on disk.
int withEject(const CliRequest& request, int status, bool allOnDisk) {
    if (!request.eject || request.dryRun) {
        return status;
    }
    if (!allOnDisk) {
        tellError(uiText(BRELK_TR("brelk::Cli", "диски источников не извлечены: не все файлы "
                                                "записаны")));
        return status;
    }
    const int ejected = ejectSources(request);
    return status == kCliDone ? ejected : status;
}

// The sources searched one after the other into one list. A folder below a source that could
// not be read is named at once; the sort goes on with what was found, and its end says that not
// everything was.
struct SearchedSources {
    std::optional<int> stopped; // the status to end with, when the search ended the command
    bool someUnread = false;
};

SearchedSources searchSources(const CliRequest& request, const SourceWalks& sources,
                              const DateSettings& dates, ResultsList& list,
                              StreamedPreview* preview) {
    std::vector<WildcardPattern> excludes;
    for (const std::string& exclude : request.excludes) {
        excludes.emplace_back(exclude);
    }
    SearchedSources searched;
    for (std::size_t i = 0; i < sources.walks.size(); ++i) {
        const SourceWalk& walk = sources.walks[i];
        CliScanHost host(i > 0, preview);
        PrefetchingDirectorySearch folders;
        SourceFilter filter(folders, excludes, walk.names.empty() ? nullptr : &walk.names);
        // Files named are taken whatever the pattern says, as cp and mv take them.
        const Result<SearchSummary> found = runSearch(
            walk.folder, walk.names.empty() ? request.pattern : "*.*", list, dates, host, &filter);
        if (!found) {
            tellError(quotedName(walk.folder) + ": " + shownFailureText(found.reason()));
            searched.stopped = kCliCouldNotStart;
            return searched;
        }
        if (!found.value().completed) {
            searched.stopped = stoppedStatus();
            return searched;
        }
        for (const Failure& unread : found.value().unreadFolders) {
            tellError(shownFailureText(unread));
            searched.someUnread = true;
        }
    }
    return searched;
}

// No one can be asked whether to go on without the journal: a sort that could not be taken back
// starts only when asked for by --no-journal. False when the sort must not start.
bool openJournalForSort(const CliRequest& request, std::unique_ptr<SortJournal>& journal) {
    Result<std::unique_ptr<SortJournal>> opened = openCliJournal();
    if (opened) {
        journal = std::move(opened.value());
        return true;
    }
    if (request.noJournal) {
        return true;
    }
    tellError(shownFailureText(opened.reason()));
    tellError(uiText(BRELK_TR("brelk::Cli", "без журнала сортировку нельзя будет отменить; "
                                            "чтобы сортировать без него, добавьте "
                                            "--no-journal")));
    return false;
}

// A journal that could not begin to record the sort: nothing was done.
bool journalNotBegun(FailureKind kind) {
    return kind == FailureKind::JournalUnwritable || kind == FailureKind::JournalBusy ||
           kind == FailureKind::JournalDamaged;
}

// The rows found sorted into `base`; the command's status, `someUnread` making a sort that did
// all it found one that failed in part.
int sortFound(const CliRequest& request, const ResultsList& list, int total,
              const std::string& base, const DateSettings& dates, bool someUnread) {
    // As in the window: a destination no file can reach is one answer before the sort.
    if (const Status ready = prepareDestination(base); !ready) {
        tellError(shownFailureText(ready.reason()));
        return kCliCouldNotStart;
    }
    std::unique_ptr<SortJournal> journal;
    if (!openJournalForSort(request, journal)) {
        return kCliCouldNotStart;
    }
    ProgressLine progress(dates.timeSeparator);
    CliSortHost host(request.choices, journal.get(), progress, request.verbose);
    const Result<SortSummary> sorted = runSortRows(list, total, base, dates, host);
    progress.clear();
    if (request.json || request.verbose) {
        writeOutcomes(journal.get(), host.sortId(), host, list, request.json);
    }
    if (!sorted) {
        tellError(shownFailureText(sorted.reason()));
        return journalNotBegun(sorted.reason().kind) ? kCliCouldNotStart : kCliSomeFailed;
    }
    const SortSummary& summary = sorted.value();
    writeSummary(request, sortSummaryText(summary));
    if (journal != nullptr) {
        pruneAfterSort(*journal);
    }
    // Only a signal's stop ends as the signal would; a full disk or the journal is a failure.
    if (summary.stop == StopReason::User) {
        return stoppedStatus();
    }
    const bool allOnDisk = summary.completed && summary.failures.empty();
    return withEject(request, allOnDisk && !someUnread ? kCliDone : kCliSomeFailed, allOnDisk);
}

} // namespace

int runCliSort(const CliRequest& request) {
    const DateSettings dates = currentDateSettings();
    const SourceWalks sources = sourceWalks(request.sources);
    if (!sources.refusal.empty()) {
        tellError(sources.refusal);
        return kCliCouldNotStart;
    }
    ResultsList list;
    list.reset();
    const std::string base = normaliseBase(request.destination);
    std::optional<StreamedPreview> preview;
    if (request.dryRun) {
        preview.emplace(request, list, base, dates);
    }
    const SearchedSources searched =
        searchSources(request, sources, dates, list, preview ? &*preview : nullptr);
    if (searched.stopped) {
        return *searched.stopped;
    }
    const auto withUnread = [&searched](int status) {
        return status == kCliDone && searched.someUnread ? kCliSomeFailed : status;
    };
    const int total = list.rowCount();
    // Nothing found: nothing to do, no folder made and no sort journaled. (The window's sort
    // of its one empty row ends with that row's date error, which tells a script nothing.)
    if (total <= 1 || list.path(1).empty()) {
        SortSummary nothing;
        nothing.completed = true;
        nothing.mode = request.choices.mode;
        writeSummary(request, request.dryRun ? previewSummaryText({}, request.choices.mode)
                                             : sortSummaryText(nothing));
        return withEject(request, withUnread(kCliDone), true);
    }
    if (preview) {
        return withUnread(preview->finish(total));
    }
    return sortFound(request, list, total, base, dates, searched.someUnread);
}

} // namespace brelk
