/*
 * Serialises font data in big-endian order: small append functions write integers to a byte
 * vector, and the encoders build on them to produce outline records, a character map and finally
 * the whole file. Contours become a glyph record in encode_simple_glyph, while a
 * character-to-glyph map passes through cmap_segments and then cmap_format4. assemble_sfnt has to
 * come last, since its directory needs the finished bytes of the tables, and it patches the head
 * table once the sum of the whole file is known.
 */
#include "sfnt.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace pennaloft::micr {

namespace {

// The field follows two 32-bit values at the start of head, the version and the font revision.
constexpr std::size_t head_checksum_adjustment_offset = 8;
// The whole file, checkSumAdjustment included, must sum to this.
constexpr std::uint32_t font_checksum_target = 0xB1B0AFBA;

// The same_or_positive bits change meaning with the short bits. With the short bit set they give
// the sign of a one-byte delta; without it they say that the coordinate is unchanged and no bytes
// follow.
enum GlyphFlag : std::uint8_t {
    on_curve = 0x01,
    x_short = 0x02,
    y_short = 0x04,
    repeat = 0x08,
    x_same_or_positive = 0x10,
    y_same_or_positive = 0x20,
};

std::int16_t to_i16(int value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw std::out_of_range("a coordinate does not fit in 16 bits");
    return static_cast<std::int16_t>(value);
}

// How one coordinate delta is stored: not at all when it repeats the previous
// coordinate, in one byte with its sign in the flag, or as a full int16.
std::uint8_t delta_flags(int delta, std::uint8_t short_flag, std::uint8_t same_or_positive_flag)
{
    if (delta == 0)
        return same_or_positive_flag;
    // A delta of -38 sets the short bit alone and is later stored as the byte 38; a delta of 300
    // sets neither bit and takes two bytes.
    if (delta > -256 && delta < 256)
        return short_flag | (delta > 0 ? same_or_positive_flag : 0);
    return 0;
}

// Must receive the flags that delta_flags chose for the same delta, because a reader relies on
// them to know how many bytes to take. A zero delta writes nothing.
void put_delta(Bytes& out, int delta, std::uint8_t flags, std::uint8_t short_flag)
{
    if (flags & short_flag)
        put_u8(out, static_cast<std::uint8_t>(std::abs(delta)));
    else if (delta != 0)
        put_i16(out, to_i16(delta));
}

void put_flags(Bytes& out, std::span<const std::uint8_t> flags)
{
    for (std::size_t index = 0; index < flags.size();) {
        std::size_t run = 1;
        // The count byte holds the repeats after the first flag, at most 255, so a run stops at
        // 256 and a longer one continues as a new run. Five equal flags become two bytes: the flag
        // with its repeat bit, then 4.
        while (index + run < flags.size() && flags[index + run] == flags[index] && run < 256)
            ++run;
        // A repeat costs a count byte, so it only pays from three equal flags on.
        if (run >= 3) {
            put_u8(out, flags[index] | repeat);
            put_u8(out, static_cast<std::uint8_t>(run - 1));
        } else {
            for (std::size_t copy = 0; copy < run; ++copy)
                put_u8(out, flags[index]);
        }
        index += run;
    }
}

}

void put_u8(Bytes& out, std::uint8_t value) { out.push_back(value); }

void put_u16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_i16(Bytes& out, std::int16_t value) { put_u16(out, static_cast<std::uint16_t>(value)); }

void put_u32(Bytes& out, std::uint32_t value)
{
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
    put_u16(out, static_cast<std::uint16_t>(value));
}

void put_i64(Bytes& out, std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    put_u32(out, static_cast<std::uint32_t>(bits >> 32));
    put_u32(out, static_cast<std::uint32_t>(bits));
}

void put_tag(Bytes& out, std::string_view tag)
{
    if (tag.size() != 4)
        throw std::invalid_argument("a table tag must have four characters");
    out.insert(out.end(), tag.begin(), tag.end());
}

void pad_to(Bytes& out, std::size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

// Bytes past the end read as zero, so a trailing 12 34 yields 0x12340000. An unpadded table thus
// has the same checksum as its padded copy in the file.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        const std::size_t at = offset + index;
        value = (value << 8) | (at < bytes.size() ? bytes[at] : 0u);
    }
    return value;
}

// Supplies the binary search hints of the table directory and the character map. Ten entries of 16
// bytes have 8 as their largest power of two, which gives a range of 128, a selector of 3 and a
// shift of 160 - 128 = 32.
SearchFields search_fields(std::uint16_t count, std::uint16_t item_size)
{
    // Zero has no largest power of two, and countr_zero would return the bit width instead of an
    // exponent.
    if (count == 0)
        return {};
    const unsigned largest_power = std::bit_floor(static_cast<unsigned>(count));
    const auto entry_selector = static_cast<std::uint16_t>(std::countr_zero(largest_power));
    const auto search_range = static_cast<std::uint16_t>(largest_power * item_size);
    return {search_range, entry_selector, static_cast<std::uint16_t>(count * item_size - search_range)};
}

// The sum is meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
std::uint32_t table_checksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4)
        sum += read_u32(bytes, offset);
    return sum;
}

Rect ink_box(std::span<const Contour> contours)
{
    // The first point seeds the box. Starting from the zeros of a default Rect would pull the
    // origin in, giving x_min 0 for ink that begins at 102. Without points the box stays all zero.
    bool first = true;
    Rect box;
    for (const Contour& contour : contours) {
        for (Point point : contour) {
            if (first) {
                box = {point.x, point.y, point.x, point.y};
                first = false;
                continue;
            }
            box.x_min = std::min(box.x_min, point.x);
            box.y_min = std::min(box.y_min, point.y);
            box.x_max = std::max(box.x_max, point.x);
            box.y_max = std::max(box.y_max, point.y);
        }
    }
    return box;
}

// The order is fixed by the glyph format: contour count, box, contour ends, instruction length,
// flags, then the x deltas and the y deltas. No contours give no bytes at all, which is how a
// blank glyph is stored. The result isn't padded.
Bytes encode_simple_glyph(std::span<const Contour> contours)
{
    Bytes out;
    if (contours.empty())
        return out;

    const Rect box = ink_box(contours);
    put_i16(out, to_i16(static_cast<int>(contours.size())));
    put_i16(out, to_i16(box.x_min));
    put_i16(out, to_i16(box.y_min));
    put_i16(out, to_i16(box.x_max));
    put_i16(out, to_i16(box.y_max));

    // Contour ends are indexes of last points counted across the whole glyph, hence the start at
    // -1: contours of 16 and 4 points write 15 and 19.
    int last_point = -1;
    for (const Contour& contour : contours) {
        // An empty contour would repeat the preceding end index, or write -1 as 65535 if it came
        // first.
        if (contour.empty())
            throw std::invalid_argument("a contour has no points");
        last_point += static_cast<int>(contour.size());
        if (last_point > std::numeric_limits<std::uint16_t>::max())
            throw std::out_of_range("a glyph has too many points");
        put_u16(out, static_cast<std::uint16_t>(last_point));
    }
    put_u16(out, 0); // instructionLength

    std::vector<std::uint8_t> flags;
    std::vector<Point> deltas;
    // Starts at the origin and carries over from one contour to the next, so the first delta is an
    // absolute position and later contours begin relative to the last point written.
    Point previous;
    for (const Contour& contour : contours) {
        for (Point point : contour) {
            const Point delta{point.x - previous.x, point.y - previous.y};
            flags.push_back(on_curve | delta_flags(delta.x, x_short, x_same_or_positive)
                | delta_flags(delta.y, y_short, y_same_or_positive));
            deltas.push_back(delta);
            previous = point;
        }
    }
    put_flags(out, flags);
    // The x deltas must all precede the y deltas, which is why flags and deltas are collected
    // first in two vectors sharing one index.
    for (std::size_t index = 0; index < deltas.size(); ++index)
        put_delta(out, deltas[index].x, flags[index], x_short);
    for (std::size_t index = 0; index < deltas.size(); ++index)
        put_delta(out, deltas[index].y, flags[index], y_short);
    return out;
}

// Merges neighbouring characters whose glyph numbers rise in step. If '0' to '9' map to glyphs 2
// to 11, the difference is -46 throughout and one segment covers them. The map iterates in
// ascending order, which gives the sorted segments that format 4 requires.
std::vector<CmapSegment> cmap_segments(const std::map<char32_t, std::uint16_t>& glyph_of)
{
    std::vector<CmapSegment> segments;
    for (const auto& [character, glyph] : glyph_of) {
        // Format 4 reaches only the Basic Multilingual Plane, and 0xFFFF is the end marker.
        if (character >= 0xFFFF)
            throw std::out_of_range("format 4 cannot map a character above U+FFFE");
        const auto code = static_cast<std::uint16_t>(character);
        const int delta = static_cast<int>(glyph) - static_cast<int>(code);
        if (!segments.empty() && segments.back().last + 1 == code && segments.back().delta == delta)
            segments.back().last = code;
        else
            segments.push_back({code, code, delta});
    }
    // The closing segment is required even for an empty map. Its delta of 1 takes 0xFFFF to 0
    // modulo 65536, the missing glyph.
    segments.push_back({0xFFFF, 0xFFFF, 1});
    return segments;
}

Bytes cmap_format4(std::span<const CmapSegment> segments)
{
    const auto count = static_cast<std::uint16_t>(segments.size());
    const SearchFields search = search_fields(count, 2);
    Bytes out;
    put_u16(out, 4);
    // Seven header fields and the pad make 16 bytes, and a segment adds one 16-bit entry to each
    // of four arrays: five segments take 56 bytes.
    put_u16(out, static_cast<std::uint16_t>(16 + 8 * count)); // length
    put_u16(out, 0); // language
    put_u16(out, static_cast<std::uint16_t>(2 * count));
    put_u16(out, search.search_range);
    put_u16(out, search.entry_selector);
    put_u16(out, search.range_shift);
    for (const CmapSegment& segment : segments)
        put_u16(out, segment.last);
    put_u16(out, 0); // reservedPad
    for (const CmapSegment& segment : segments)
        put_u16(out, segment.first);
    // Deltas work modulo 65536, so a negative delta is stored as its 16-bit complement.
    for (const CmapSegment& segment : segments)
        put_u16(out, static_cast<std::uint16_t>(segment.delta));
    for (std::size_t index = 0; index < segments.size(); ++index)
        put_u16(out, 0); // idRangeOffset: every segment maps by its delta alone
    return out;
}

// Table data keeps the caller's order while the directory is sorted by tag, so the sort works on
// indexes and leaves the tables in place. The head iterator also depends on the tables not moving.
Bytes assemble_sfnt(std::vector<Table> tables)
{
    std::vector<std::size_t> directory_order(tables.size());
    for (std::size_t index = 0; index < tables.size(); ++index)
        directory_order[index] = index;
    std::ranges::sort(directory_order, {}, [&](std::size_t index) { return tables[index].tag; });
    // Sorting has put equal tags side by side, so comparing neighbours finds any duplicate.
    if (std::ranges::adjacent_find(directory_order, {}, [&](std::size_t index) { return tables[index].tag; })
        != directory_order.end())
        throw std::invalid_argument("two tables share a tag");

    const auto head = std::ranges::find(tables, std::string("head"), &Table::tag);
    if (head == tables.end() || head->data.size() < head_checksum_adjustment_offset + 4)
        throw std::invalid_argument("a font needs a head table");
    // The directory's checksum for head is defined with this field at zero, and the final
    // adjustment is also computed on that basis.
    if (read_u32(head->data, head_checksum_adjustment_offset) != 0)
        throw std::invalid_argument("head.checkSumAdjustment must be zero before assembly");

    const auto count = static_cast<std::uint16_t>(tables.size());
    std::vector<std::uint32_t> offsets;
    // Data starts after the 12-byte header and 16 bytes per directory entry, at 172 for ten
    // tables. Sizes are rounded up to multiples of four, 54 to 56 for instance, and must match the
    // padding written below or the directory would point to the wrong places.
    std::size_t offset = 12 + 16 * tables.size();
    for (const Table& table : tables) {
        offsets.push_back(static_cast<std::uint32_t>(offset));
        offset += (table.data.size() + 3) / 4 * 4;
    }

    Bytes out;
    const SearchFields search = search_fields(count, 16);
    put_u32(out, 0x00010000); // sfntVersion: TrueType outlines
    put_u16(out, count);
    put_u16(out, search.search_range);
    put_u16(out, search.entry_selector);
    put_u16(out, search.range_shift);
    for (std::size_t index : directory_order) {
        put_tag(out, tables[index].tag);
        put_u32(out, table_checksum(tables[index].data));
        put_u32(out, offsets[index]);
        // The recorded length is the real size without padding.
        put_u32(out, static_cast<std::uint32_t>(tables[index].data.size()));
    }
    std::size_t head_offset = 0;
    for (const Table& table : tables) {
        if (&table == &*head)
            head_offset = out.size();
        out.insert(out.end(), table.data.begin(), table.data.end());
        pad_to(out, 4);
    }

    // The field still holds zero and lies on a four-byte boundary, so storing the difference there
    // raises the file's sum by exactly that amount. The subtraction may wrap, which suits a sum
    // taken modulo 2^32.
    const std::uint32_t adjustment = font_checksum_target - table_checksum(out);
    const std::size_t at = head_offset + head_checksum_adjustment_offset;
    // Overwrites the four bytes in place, highest first, because the put functions can only
    // append.
    for (int shift = 24, index = 0; shift >= 0; shift -= 8, ++index)
        out[at + index] = static_cast<std::uint8_t>(adjustment >> shift);
    return out;
}

}
