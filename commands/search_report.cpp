/*
 * Words the folders a search could not read, as a block naming each one with its error, alone or
 * below a line giving their count.
 */
#include "commands/search_report.h"

#include "platform/desktop/failure_text.h"
#include "platform/desktop/ui_text_translated.h"

namespace brelk {

std::string unreadFoldersText(const std::vector<Failure>& unreadFolders) {
    // Without this the heading would stand over nothing; searchReportText() then gives just its
    // line with a count of 0.
    if (unreadFolders.empty()) {
        return {};
    }
    std::string text =
        "\n" + uiText(BRELK_TR("brelk::SearchRun", "Поиск не прочитал эти папки:")) + "\n";
    for (const Failure& unread : unreadFolders) {
        text += "\n" + unread.path + "\n    " + errorText(unread.error) + "\n";
    }
    return text;
}

std::string searchReportText(const std::vector<Failure>& unreadFolders) {
    return uiText(BRELK_TR("brelk::SearchRun", "Поиск завершен, не прочитано папок: %1"),
                  {std::to_string(unreadFolders.size())}) +
           "\n" + unreadFoldersText(unreadFolders);
}

} // namespace brelk
