// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

namespace brelk {

// A folder chosen in the folder dialog, kept as its bytes beside the edit that shows it: a name
// whose bytes are no UTF-8 shows with U+FFFD, and the shown text's UTF-8 would name another
// folder. The bytes hold while the edit still shows what was chosen; once the user changes the
// text, the text is the folder.
class ChosenFolder {
public:
    // The text to show for the folder.
    static QString textOf(const std::string& bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    void choose(std::string bytes) {
        shown_ = textOf(bytes);
        bytes_ = std::move(bytes);
    }

    // The folder an edit showing editText names.
    std::string bytesFor(const QString& editText) const {
        return editText == shown_ ? bytes_ : editText.toStdString();
    }

private:
    std::string bytes_;
    QString shown_;
};

} // namespace brelk
