// The search tab's folder given from outside the folder dialog (the command line), kept as bytes.
#include "forms/main_form.h"

#include <QByteArray>
#include <QLineEdit>
#include <QVariant>

namespace brelk {

namespace {

// The bytes ride on the edit that shows them: a name that is no UTF-8 shows with U+FFFD, and
// the shown text's UTF-8 would name another folder, or none.
const char* const kFolderBytes = "brelkFolderBytes";

QString shownText(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

} // namespace

void TForm1::setSearchFolder(const std::string& bytes) {
    const QByteArray kept = QByteArray::fromStdString(bytes);
    Edit2->setProperty(kFolderBytes, kept);
    Edit2->setText(shownText(kept));
}

std::string TForm1::searchFolderBytes() const {
    const QVariant kept = Edit2->property(kFolderBytes);
    // Once the user has changed the text, the text is the folder.
    if (kept.isValid() && Edit2->text() == shownText(kept.toByteArray())) {
        return kept.toByteArray().toStdString();
    }
    return Edit2->text().toStdString();
}

} // namespace brelk
