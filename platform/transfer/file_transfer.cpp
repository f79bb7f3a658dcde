#include "platform/transfer/file_transfer.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/transfer_reason.h"

#include <cerrno>

namespace brelk {

Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer) {
    using R = Result<std::string>;
    if (source.empty()) {
        return R::failure(uiText(BRELK_TR("brelk::Transfer", "Не указан файл")));
    }
    const FileDescriptor folder(openFolder(destinationFolder));
    if (!folder.valid()) {
        if (errno == ENOENT) {
            return R::failure(uiText(BRELK_TR("brelk::Transfer", "Папка назначения не найдена")));
        }
        if (errno == ENOTDIR) {
            return R::failure(
                uiText(BRELK_TR("brelk::Transfer", "Место назначения не является папкой")));
        }
        return R::failure(reasonForError(errno));
    }
    // One file: nothing to overlap.
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::Never);
    if (const Status staged = group.stage(source, folder.get(), destinationFolder, mode, observer);
        !staged) {
        return R::failure(staged.reason());
    }
    group.commit();
    std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    return finished.empty() ? R::failure(uiText(BRELK_TR("brelk::Transfer", "Файл не перенесён")))
                            : std::move(finished.front().result);
}

} // namespace brelk
