// SPDX-License-Identifier: GPL-3.0-or-later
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

// Names of kLongName bytes or more: shortening could cut one to another one's length.
inline constexpr std::size_t kLongName = 100;

// The family of names that placing `name` in a folder might meet: every name collisionName
// can make from it, and every name that could be taken for one of those on a disk that folds
// case or turns a character into "_", has the same family. It is the case-folded, Windows-safe
// part before the first dot or " (", without the spaces and "_" it ends in: "Same (2).jpg",
// "same.jpeg" and "SAME_.jpg" are one family, "a:b.jpg" and "a_b.jpg" another. Long names
// are all of one family.
std::string collisionFamily(std::string_view name);

} // namespace brelk
