// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <cstdint>

namespace brelk {

class DigestStream;
class TransferObserver;

// Copies `size` bytes of `from` into the empty file `to`, telling the observer after every
// chunk. The holes of a sparse source stay holes where the destination can keep them; a source
// whose blocks cover its size has none (`mayHaveHoles` false), which spares looking for them.
// Fails when the source ends early, on an I/O error, or when the observer cancels.
// With `digest`, the bytes are passed through memory (no copy_file_range) and added to it as
// they are copied, holes as zeros: on success it holds the digest of the `size` bytes written.
Status copyFileData(int from, int to, std::uint64_t size, TransferObserver* observer,
                    bool mayHaveHoles = true, DigestStream* digest = nullptr);

} // namespace brelk
