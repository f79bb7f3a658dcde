// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/media/byte_source.h"

#include <optional>
#include <string>
#include <string_view>

namespace brelk {

// The date an XMP packet gives, read as text when the XMP toolkit rejects the packet: its
// exif:DateTimeOriginal, else photoshop:DateCreated, else xmp:CreateDate (or xap:CreateDate, its
// older prefix), written as an attribute
// (xmp:CreateDate="2012-09-10T20:52:00") or as an element (<xmp:CreateDate>…</xmp:CreateDate>).
std::optional<CivilDate> xmpPacketDate(std::string_view packet);

// The first XMP packet ("<x:xmpmeta …</x:xmpmeta>") in the first few megabytes of a file or in
// its last megabyte, where containers keep it; nothing when there is none.
std::optional<std::string> findXmpPacket(ByteSource& source);

} // namespace brelk
