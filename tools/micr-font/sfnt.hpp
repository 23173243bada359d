#pragma once

// TrueType serialisation that does not depend on which font is being built:
// big-endian writers, glyph outlines, the format 4 character map and the
// table directory with its checksums.

#include "glyphs.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pennaloft::micr {

using Bytes = std::vector<std::uint8_t>;

void put_u8(Bytes&, std::uint8_t);
void put_u16(Bytes&, std::uint16_t);
void put_i16(Bytes&, std::int16_t);
void put_u32(Bytes&, std::uint32_t);
void put_i64(Bytes&, std::int64_t);
void put_tag(Bytes&, std::string_view tag);
void pad_to(Bytes&, std::size_t alignment);

std::uint32_t read_u32(std::span<const std::uint8_t>, std::size_t offset);

// The binary-search fields shared by the table directory and cmap format 4:
// searchRange, entrySelector and rangeShift for `count` items of `item_size` bytes.
struct SearchFields {
    std::uint16_t search_range = 0;
    std::uint16_t entry_selector = 0;
    std::uint16_t range_shift = 0;
};

SearchFields search_fields(std::uint16_t count, std::uint16_t item_size);

// Sum of the table as big-endian 32-bit words, the last word zero-padded.
std::uint32_t table_checksum(std::span<const std::uint8_t>);

// The ink box of the points; all zero when there are none.
Rect ink_box(std::span<const Contour>);

// One simple-glyph record of the `glyf` table: on-curve points only, no
// instructions. A glyph without contours has no record at all.
Bytes encode_simple_glyph(std::span<const Contour>);

// A run of consecutive characters mapped to consecutive glyphs.
struct CmapSegment {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    int delta = 0;
    bool operator==(const CmapSegment&) const = default;
};

// Segments for the map, ending with the 0xFFFF marker the format requires.
std::vector<CmapSegment> cmap_segments(const std::map<char32_t, std::uint16_t>& glyph_of);

Bytes cmap_format4(std::span<const CmapSegment>);

struct Table {
    std::string tag;
    Bytes data;
};

// The font file: tables stored in the order given, listed in tag order, each
// padded to four bytes, with every checksum and head.checkSumAdjustment set.
// The `head` table must come with its checkSumAdjustment zero.
Bytes assemble_sfnt(std::vector<Table> tables);

}
