// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/media/byte_source.h"

#include <optional>

namespace brelk {

// The date an AVCHD camera (.MTS, .M2TS) writes into its H.264 stream: the "MDPM" user data of
// a SEI message (its entries 0x18 and 0x19, the camera's clock in BCD with its zone beside it),
// found in the payloads of the transport stream's first megabytes, packets of 188 bytes or of
// 192 (with their time stamp first). The date is taken as written: the camera's local clock.
std::optional<CivilDate> mpegTsDate(ByteSource& source);

} // namespace brelk
