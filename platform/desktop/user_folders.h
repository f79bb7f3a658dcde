#pragma once

#include <string>

namespace brelk {

// The destination offered at start: the user's home folder + "/Sort/".
std::string defaultSortFolder();

} // namespace brelk
