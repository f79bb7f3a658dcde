// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

class QLineEdit;

namespace brelk {

// Lets a folder dragged from a file manager onto a folder edit fill it: `fill` gets the folder's
// bytes. A dragged file or several links are refused; dragged text goes in as the edit takes it.
void acceptFolderDrops(QLineEdit* edit, std::function<void(const std::string& folder)> fill);

} // namespace brelk
