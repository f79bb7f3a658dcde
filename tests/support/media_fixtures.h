// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small photo and video files made byte by byte, each the smallest that carries its date the way
// cameras and phones write it: for the tests of the date readers and as seeds of their fuzzing.
namespace brelk::testing::media {

std::string bigEndian16(std::uint16_t value);
std::string bigEndian32(std::uint32_t value);
std::string bigEndian64(std::uint64_t value);
std::string littleEndian16(std::uint16_t value);
std::string littleEndian32(std::uint32_t value);

// ISO media boxes, with their 32-bit sizes; a full box has its version and zero flags first.
std::string box(std::string_view type, std::string_view payload);
std::string fullBox(std::string_view type, int version, std::string_view payload);

// Seconds since 1904-01-01 UTC, as a movie header counts, of seconds since 1970.
std::uint64_t quickTimeSeconds(std::int64_t unixSeconds);

// ftyp, then an optional mdat of `mediaBytes`, then moov holding only its movie header
// (version 0: 32-bit times; version 1: 64-bit).
std::string movie(std::string_view brand, std::uint64_t created, int version = 0,
                  int mediaBytes = 0);
// The same with its media data first, with a 64-bit size, as long recordings have it.
std::string movieAfterWideMediaData(std::uint64_t created);

// A little-endian TIFF with one DateTimeOriginal: in IFD0 (as some TIFFs have it), or in an Exif
// IFD that IFD0 points to (where cameras write it).
std::string tiffWithDate(std::string_view date, bool inIfd0);

// A HEIF image as phones write it: its Exif an item of the "meta" box, found through the item
// infos (infe version 2) and locations (iloc version 1, the image item in two extents), its
// data in "mdat".
std::string heicWithExif(std::string_view tiff);

// A movie as phones and cameras write it: ftyp, then moov with its header (created at
// `created`, UTC by the format) and, when given, its "keys"/"ilst" metadata of an iPhone (the
// creation date with its zone, the make) and user data boxes (`userData`, made with box()).
std::string taggedMovie(std::uint64_t created, std::string_view creationDate, std::string_view make,
                        std::string_view userData = {});
// A QuickTime user data text box: its length, its language, the text.
std::string userText(std::string_view type, std::string_view text);

// A Matroska file whose segment info holds DateUTC (nanoseconds since 2001 UTC); the segment
// of unknown size, as a recorder that streams it writes it, when asked.
std::string matroskaWithDate(std::int64_t nanosecondsSince2001, bool unknownSize = false);

// An AVCHD .MTS: packets of 192 bytes (a time stamp, then the transport packet), the program
// tables, then the video stream whose first access unit's SEI carries the camera's date in its
// "MDPM" user data (BCD: year, month, day, hour, minute, second), split across packets, with a
// time code entry before it that needs emulation prevention bytes.
std::string mtsWithDate(int year, int month, int day, int hour, int minute);

// A zlib stream of `text` in stored (uncompressed) deflate blocks.
std::string storedZlib(std::string_view text);

std::string riffChunk(std::string_view type, std::string_view payload);
// An AVI with the date in words in an "IDIT" chunk of its header list.
std::string aviWithDate(std::string_view idit);
// An AVI whose only date is its INFO list's "ICRD".
std::string aviWithCreationDate(std::string_view icrd);
// A WebP (extended format) with its Exif in an "EXIF" chunk after the image.
std::string webpWithExif(std::string_view tiff);
// An AVI whose date lies in header lists nested `depth` deep.
std::string aviNestedLists(int depth);

std::string pngChunk(std::string_view type, std::string_view data);
// A one-pixel PNG with the chunks given between its header and its image data.
std::string pngWith(std::string_view chunks);

// An XMP packet the XMP toolkit rejects (an element left open), its date an attribute.
std::string brokenXmp(std::string_view property, std::string_view date);
// JPEG 2000 with its XMP in an "xml " box, where Exiv2 doesn't look.
std::string jp2WithXml(std::string_view packet);

} // namespace brelk::testing::media
