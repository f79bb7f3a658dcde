// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/folder_drop.h"

#include "platform/desktop/dropped_folder.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <utility>

namespace brelk {

namespace {

// Watches a line edit's drag and drop events and takes over those that carry links, leaving the
// rest to the edit. A drag is judged anew on entering, on moving and on dropping, but fill_ runs
// only on the drop. The edit owns the filter, so both last equally long.
class FolderDrop : public QObject {
public:
    FolderDrop(QLineEdit* edit, std::function<void(const std::string&)> fill)
        : QObject(edit), fill_(std::move(fill)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        // Qt derives the enter and move events from QDropEvent, so the cast holds for all three
        // types.
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        if (data == nullptr || !data->hasUrls()) {
            return false; // text: the edit's own drop
        }
        const std::optional<std::string> folder = droppedFolder(*data);
        if (!folder) {
            // Returning true keeps the refused links from the edit, which could otherwise insert
            // them as text.
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            fill_(*folder);
        }
        return true;
    }

private:
    std::function<void(const std::string&)> fill_;
};

} // namespace

void acceptFolderDrops(QLineEdit* edit, std::function<void(const std::string& folder)> fill) {
    edit->setAcceptDrops(true);
    edit->installEventFilter(new FolderDrop(edit, std::move(fill)));
}

} // namespace brelk
