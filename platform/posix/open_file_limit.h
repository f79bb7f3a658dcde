#pragma once

#include <cstddef>

namespace brelk {

// How many files the program may hold open for its own work, beyond its usual few. The first
// call raises the process's soft limit on open files to its hard one (at most 65,536), as a
// program handling many files may; it changes the limit for the whole process, once.
std::size_t openFileBudget();

} // namespace brelk
