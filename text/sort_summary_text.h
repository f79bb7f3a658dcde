// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_summary.h"
#include "core/failure.h"

#include <string>
#include <vector>

namespace brelk {

// The status line of a sort that ended: the files copied or moved (both, if the mode was
// changed during the sort), then those skipped as identical or as card clutter, those that
// failed, the rows not done and why the sort stopped, those without a date taken, those whose
// date taken couldn't be read, those dated by their names, by EXIF, XMP and a video's header,
// each only when there are any.
std::string sortSummaryText(const SortSummary& summary);
// The same, part by part, for a front end that has to fit them into its room.
std::vector<std::string> sortSummaryParts(const SortSummary& summary);

// The report of a sort as plain text: its status line, then every failed file with its
// reason, then the folders the search that made its list could not read, then the notes (files
// dated by their modification date for want of a date taken, metadata not kept), in the user's
// language. The paths are the files' own bytes.
std::string sortReportText(const SortSummary& summary,
                           const std::vector<Failure>& unreadFolders = {});

// A note in words, without its file: "Дата съёмки не найдена: взята дата изменения"...
std::string noteText(const FileNote& note);

} // namespace brelk
