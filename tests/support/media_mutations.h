// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Damaged photos and videos, made from the fixtures of every format the date readers read, as
// fuzzing makes them: cut at many lengths, bytes flipped, size fields made huge, tiny or zero,
// boxes and lists nested in themselves. The same seed gives the same files.
namespace brelk::testing::media {

// The sound files the damage starts from, one or more per format.
std::vector<std::string> mediaSeeds();

// `count` damaged files, by turns of every kind of damage and every seed.
std::vector<std::string> damagedMedia(std::size_t count, std::uint64_t seed);

} // namespace brelk::testing::media
