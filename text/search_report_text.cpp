// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/search_report_text.h"

#include "platform/desktop/ui_text_translated.h"
#include "text/failure_text.h"

namespace brelk {

std::string unreadFoldersText(const std::vector<Failure>& unreadFolders) {
    if (unreadFolders.empty()) {
        return {};
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of a literal put first.
    std::string text(1, '\n');
    text.append(uiText(BRELK_TR("brelk::SearchRun", "Поиск не прочитал эти папки:"))).append("\n");
    for (const Failure& unread : unreadFolders) {
        text.append("\n").append(unread.path).append("\n    ");
        text.append(errorText(unread.error)).append("\n");
    }
    return text;
}

std::string searchReportText(const std::vector<Failure>& unreadFolders) {
    return uiText(BRELK_TR("brelk::SearchRun", "Поиск завершен, не прочитано папок: %1"),
                  {std::to_string(unreadFolders.size())}) +
           "\n" + unreadFoldersText(unreadFolders);
}

} // namespace brelk
