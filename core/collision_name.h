#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brelk {

// The name to try at the number-th attempt to place a file called `name` in a folder where
// names may be taken. Number 1 is the name itself; later numbers put " (number)" before the
// extension: "photo.jpg" gives "photo (2).jpg", ".bashrc" gives ".bashrc (2)", and a number
// already in the name is left alone ("Budget (2024).xlsx" gives "Budget (2024) (2).xlsx").
// A result longer than maxBytes loses whole characters from the end of the part before the
// extension (a byte that is not UTF-8 counts as one character). Empty when nothing fits.
std::optional<std::string> collisionName(std::string_view name, unsigned number,
                                         std::size_t maxBytes);

} // namespace brelk
