// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/date_readers.h"
#include "platform/posix/companion_program.h"

namespace brelk {

std::string installedDateReader() {
    // BRELK_READER_FROM_BINDIR: where the reader is installed, from the program's folder.
    return companionProgram(
        {"brelk-read-dates", BRELK_READER_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_READER});
}

} // namespace brelk
