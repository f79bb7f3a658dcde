#include "platform/posix/current_folder.h"

#include "platform/desktop/ui_text_translated.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace brelk {

Result<std::string> currentFolder() {
    // No fixed limit: a path past PATH_MAX is a valid current folder.
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return Result<std::string>::failure(
                uiText(BRELK_TR("brelk::Folders", "Текущая папка недоступна: %1"),
                       {std::strerror(errno)}));
        }
        buffer.resize(buffer.size() * 2);
    }
    return Result<std::string>::success(buffer.data());
}

} // namespace brelk
