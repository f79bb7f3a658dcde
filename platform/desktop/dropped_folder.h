// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace brelk {

// The folder a drag and drop brings, as its bytes: one local link that names a folder (as a file
// manager drags it). Nothing for several links, a file, a remote link or plain text.
std::optional<std::string> droppedFolder(const QMimeData& data);

} // namespace brelk
