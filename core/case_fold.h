// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace brelk {

// Simple Unicode case folding (one code point to one), so that "ФОТО" and "фото" compare equal.
// Raw bytes (see utf8.h) fold to themselves.
std::uint32_t foldCase(std::uint32_t codePoint);

} // namespace brelk
