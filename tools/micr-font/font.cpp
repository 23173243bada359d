#include "font.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace pennaloft::micr {

namespace {

constexpr int units_per_em = 1000;
constexpr std::uint32_t version_1_0 = 0x00010000;

// 2024-01-01 00:00:00 UTC in seconds since 1904-01-01: fixed, so that two
// builds of the same sources give the same file.
constexpr std::int64_t font_date = 3786912000;

// The line box the web view computes from these: ascent 702, descent 0, so
// the glyphs' baseline lands at the same place whatever the size.
constexpr int ascender = ink_top;
constexpr int descender = 0;

// With this notice the file comes to 2,796 bytes, 3,728 base64 characters
// in the page; tests/font holds it to that size.
constexpr std::array<std::pair<int, std::string_view>, 7> name_texts{{
    {0, "Copyright 2024 Pennaloft. Drawn from the E-13B grid."},
    {1, "Scrivane MICR"},
    {2, "Regular"},
    {3, "Scrivane MICR Regular 1.000"},
    {4, "Scrivane MICR"},
    {5, "Version 1.000"},
    {6, "ScrivaneMICR-Regular"},
}};

// Positions in the standard Macintosh glyph order that `post` 2.0 refers to
// instead of storing the name; any other name is stored as a string.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 12> standard_mac_names{{
    {".notdef", 0},
    {"space", 3},
    {"zero", 19},
    {"one", 20},
    {"two", 21},
    {"three", 22},
    {"four", 23},
    {"five", 24},
    {"six", 25},
    {"seven", 26},
    {"eight", 27},
    {"nine", 28},
}};
constexpr std::uint16_t standard_mac_name_count = 258;

struct GlyphMetrics {
    int advance = 0;
    bool has_ink = false;
    Rect box;
    int points = 0;
    int contours = 0;
};

std::vector<GlyphMetrics> metrics_of(std::span<const Glyph> glyphs)
{
    std::vector<GlyphMetrics> metrics;
    for (const Glyph& glyph : glyphs) {
        GlyphMetrics entry{glyph.advance, !glyph.contours.empty(), ink_box(glyph.contours), 0,
            static_cast<int>(glyph.contours.size())};
        for (const Contour& contour : glyph.contours)
            entry.points += static_cast<int>(contour.size());
        metrics.push_back(entry);
    }
    return metrics;
}

// The union of the ink boxes, as head and the extents in hhea want it.
Rect font_box(std::span<const GlyphMetrics> metrics)
{
    std::optional<Rect> box;
    for (const GlyphMetrics& glyph : metrics) {
        if (!glyph.has_ink)
            continue;
        if (!box) {
            box = glyph.box;
            continue;
        }
        box->x_min = std::min(box->x_min, glyph.box.x_min);
        box->y_min = std::min(box->y_min, glyph.box.y_min);
        box->x_max = std::max(box->x_max, glyph.box.x_max);
        box->y_max = std::max(box->y_max, glyph.box.y_max);
    }
    return box.value_or(Rect{});
}

std::map<char32_t, std::uint16_t> character_map(std::span<const Glyph> glyphs)
{
    std::map<char32_t, std::uint16_t> glyph_of;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        for (char32_t character : glyphs[index].characters) {
            if (!glyph_of.emplace(character, static_cast<std::uint16_t>(index)).second)
                throw std::invalid_argument("a character is mapped to two glyphs");
        }
    }
    return glyph_of;
}

// Trailing glyphs that share the last full entry's advance keep only their
// left side bearing in hmtx.
std::uint16_t full_metric_count(std::span<const GlyphMetrics> metrics)
{
    std::size_t count = metrics.size();
    while (count > 1 && metrics[count - 2].advance == metrics[count - 1].advance)
        --count;
    return static_cast<std::uint16_t>(count);
}

Bytes head_table(std::span<const GlyphMetrics> metrics)
{
    const Rect box = font_box(metrics);
    Bytes out;
    put_u32(out, version_1_0);
    put_u32(out, version_1_0); // fontRevision 1.0
    put_u32(out, 0); // checkSumAdjustment, set once the whole file exists
    put_u32(out, 0x5F0F3CF5); // magicNumber
    put_u16(out, 0x0003); // flags: baseline at y 0, left side bearing point at x 0
    put_u16(out, units_per_em);
    put_i64(out, font_date); // created
    put_i64(out, font_date); // modified
    put_i16(out, static_cast<std::int16_t>(box.x_min));
    put_i16(out, static_cast<std::int16_t>(box.y_min));
    put_i16(out, static_cast<std::int16_t>(box.x_max));
    put_i16(out, static_cast<std::int16_t>(box.y_max));
    put_u16(out, 0); // macStyle
    put_u16(out, 3); // lowestRecPPEM
    put_i16(out, 2); // fontDirectionHint: left to right, with neutrals
    put_i16(out, 0); // indexToLocFormat: short offsets
    put_i16(out, 0); // glyphDataFormat
    return out;
}

Bytes hhea_table(std::span<const GlyphMetrics> metrics)
{
    int advance_max = 0;
    int min_left = std::numeric_limits<int>::max();
    int min_right = std::numeric_limits<int>::max();
    int max_extent = std::numeric_limits<int>::min();
    for (const GlyphMetrics& glyph : metrics) {
        advance_max = std::max(advance_max, glyph.advance);
        // Empty glyphs have no side bearings to speak of.
        if (!glyph.has_ink)
            continue;
        min_left = std::min(min_left, glyph.box.x_min);
        min_right = std::min(min_right, glyph.advance - glyph.box.x_max);
        max_extent = std::max(max_extent, glyph.box.x_max);
    }
    if (max_extent == std::numeric_limits<int>::min())
        min_left = min_right = max_extent = 0;

    Bytes out;
    put_u32(out, version_1_0);
    put_i16(out, ascender);
    put_i16(out, descender);
    put_i16(out, 0); // lineGap
    put_u16(out, static_cast<std::uint16_t>(advance_max));
    put_i16(out, static_cast<std::int16_t>(min_left));
    put_i16(out, static_cast<std::int16_t>(min_right));
    put_i16(out, static_cast<std::int16_t>(max_extent));
    put_i16(out, 1); // caretSlopeRise: upright
    put_i16(out, 0); // caretSlopeRun
    put_i16(out, 0); // caretOffset
    for (int reserved = 0; reserved < 4; ++reserved)
        put_i16(out, 0);
    put_i16(out, 0); // metricDataFormat
    put_u16(out, full_metric_count(metrics));
    return out;
}

Bytes maxp_table(std::span<const GlyphMetrics> metrics)
{
    int max_points = 0;
    int max_contours = 0;
    for (const GlyphMetrics& glyph : metrics) {
        max_points = std::max(max_points, glyph.points);
        max_contours = std::max(max_contours, glyph.contours);
    }
    Bytes out;
    put_u32(out, version_1_0);
    put_u16(out, static_cast<std::uint16_t>(metrics.size()));
    put_u16(out, static_cast<std::uint16_t>(max_points));
    put_u16(out, static_cast<std::uint16_t>(max_contours));
    put_u16(out, 0); // maxCompositePoints
    put_u16(out, 0); // maxCompositeContours
    put_u16(out, 2); // maxZones
    // maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs,
    // maxStackElements, maxSizeOfInstructions, maxComponentElements,
    // maxComponentDepth: the font has no instructions and no composites.
    for (int field = 0; field < 8; ++field)
        put_u16(out, 0);
    return out;
}

Bytes os2_table(std::span<const GlyphMetrics> metrics, std::span<const Glyph> glyphs,
    const std::map<char32_t, std::uint16_t>& glyph_of)
{
    // The average over the characters the font maps: every one of them
    // advances a full E-13B pitch.
    int mapped = 0;
    int advance_sum = 0;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        if (glyphs[index].characters.empty())
            continue;
        ++mapped;
        advance_sum += metrics[index].advance;
    }
    const int average_width = mapped == 0 ? 0 : advance_sum / mapped;
    auto clamp_bmp = [](char32_t character) {
        return static_cast<std::uint16_t>(std::min<char32_t>(character, 0xFFFF));
    };
    const std::uint16_t first_char = glyph_of.empty() ? 0 : clamp_bmp(glyph_of.begin()->first);
    const std::uint16_t last_char = glyph_of.empty() ? 0 : clamp_bmp(glyph_of.rbegin()->first);

    Bytes out;
    put_u16(out, 3); // version
    put_i16(out, static_cast<std::int16_t>(average_width));
    put_u16(out, 400); // usWeightClass: regular
    put_u16(out, 5); // usWidthClass: medium
    put_u16(out, 0); // fsType: installable
    // Subscript, superscript and strikeout: the font has no such forms.
    for (int field = 0; field < 10; ++field)
        put_i16(out, 0);
    put_i16(out, 0); // sFamilyClass
    for (int digit = 0; digit < 10; ++digit)
        put_u8(out, 0); // PANOSE
    put_u32(out, 1u << 0); // ulUnicodeRange1: Basic Latin
    put_u32(out, 1u << (41 - 32)); // ulUnicodeRange2: Optical Character Recognition
    put_u32(out, 0);
    put_u32(out, 0);
    put_tag(out, "NONE"); // achVendID
    put_u16(out, 0); // fsSelection: USE_TYPO_METRICS clear, so hhea and usWin* decide the line box
    put_u16(out, first_char);
    put_u16(out, last_char);
    put_i16(out, 800); // sTypoAscender
    put_i16(out, -200); // sTypoDescender
    put_i16(out, 0); // sTypoLineGap
    put_u16(out, ascender); // usWinAscent
    put_u16(out, descender); // usWinDescent
    put_u32(out, 0); // ulCodePageRange1
    put_u32(out, 0); // ulCodePageRange2
    put_i16(out, 0); // sxHeight
    put_i16(out, 0); // sCapHeight
    put_u16(out, 0); // usDefaultChar
    put_u16(out, 0x0020); // usBreakChar
    put_u16(out, 0); // usMaxContext
    return out;
}

Bytes hmtx_table(std::span<const GlyphMetrics> metrics)
{
    const std::uint16_t full = full_metric_count(metrics);
    Bytes out;
    for (std::size_t index = 0; index < metrics.size(); ++index) {
        if (index < full)
            put_u16(out, static_cast<std::uint16_t>(metrics[index].advance));
        // Left side bearing equals xMin, which head's flags promise.
        put_i16(out, static_cast<std::int16_t>(metrics[index].has_ink ? metrics[index].box.x_min : 0));
    }
    return out;
}

Bytes cmap_table(const std::map<char32_t, std::uint16_t>& glyph_of)
{
    constexpr std::uint16_t record_count = 2;
    constexpr std::uint32_t subtable_offset = 4 + 8 * record_count;
    Bytes out;
    put_u16(out, 0); // version
    put_u16(out, record_count);
    // Both records share the one subtable.
    put_u16(out, 0); // Unicode
    put_u16(out, 3); // BMP
    put_u32(out, subtable_offset);
    put_u16(out, 3); // Windows
    put_u16(out, 1); // Unicode BMP
    put_u32(out, subtable_offset);
    const Bytes subtable = cmap_format4(cmap_segments(glyph_of));
    out.insert(out.end(), subtable.begin(), subtable.end());
    return out;
}

// glyf and loca together: each record's offset is what loca stores, halved.
std::pair<Bytes, Bytes> glyf_and_loca(std::span<const Glyph> glyphs)
{
    Bytes glyf;
    Bytes loca;
    for (const Glyph& glyph : glyphs) {
        put_u16(loca, static_cast<std::uint16_t>(glyf.size() / 2));
        const Bytes record = encode_simple_glyph(glyph.contours);
        glyf.insert(glyf.end(), record.begin(), record.end());
        // Short offsets count in two-byte steps.
        pad_to(glyf, 2);
        if (glyf.size() / 2 > 0xFFFF)
            throw std::out_of_range("the glyphs are too large for short loca offsets");
    }
    put_u16(loca, static_cast<std::uint16_t>(glyf.size() / 2));
    return {std::move(glyf), std::move(loca)};
}

Bytes utf16_big_endian(std::string_view text)
{
    Bytes out;
    for (char character : text)
        put_u16(out, static_cast<unsigned char>(character));
    return out;
}

Bytes name_table()
{
    for (const auto& [id, text] : name_texts) {
        // ASCII reads the same in Mac Roman and in UTF-16, so one text serves both platforms.
        if (std::ranges::any_of(text, [](char character) { return static_cast<unsigned char>(character) > 0x7F; }))
            throw std::invalid_argument("name texts must be ASCII");
    }

    struct Record {
        std::uint16_t platform, encoding, language, id;
        Bytes text;
    };
    std::vector<Record> records;
    for (const auto& [id, text] : name_texts)
        records.push_back({1, 0, 0, static_cast<std::uint16_t>(id), Bytes(text.begin(), text.end())});
    for (const auto& [id, text] : name_texts)
        records.push_back({3, 1, 0x0409, static_cast<std::uint16_t>(id), utf16_big_endian(text)});

    Bytes out;
    put_u16(out, 0); // format
    put_u16(out, static_cast<std::uint16_t>(records.size()));
    put_u16(out, static_cast<std::uint16_t>(6 + 12 * records.size())); // storageOffset
    Bytes storage;
    for (const Record& record : records) {
        put_u16(out, record.platform);
        put_u16(out, record.encoding);
        put_u16(out, record.language);
        put_u16(out, record.id);
        put_u16(out, static_cast<std::uint16_t>(record.text.size()));
        put_u16(out, static_cast<std::uint16_t>(storage.size()));
        storage.insert(storage.end(), record.text.begin(), record.text.end());
    }
    out.insert(out.end(), storage.begin(), storage.end());
    return out;
}

Bytes post_table(std::span<const Glyph> glyphs)
{
    Bytes out;
    put_u32(out, 0x00020000); // version 2.0: glyph names
    put_u32(out, 0); // italicAngle
    put_i16(out, 0); // underlinePosition
    put_i16(out, 0); // underlineThickness
    put_u32(out, 1); // isFixedPitch
    for (int field = 0; field < 4; ++field)
        put_u32(out, 0); // min/maxMemType42, min/maxMemType1
    put_u16(out, static_cast<std::uint16_t>(glyphs.size()));

    Bytes strings;
    std::uint16_t next_own_name = standard_mac_name_count;
    for (const Glyph& glyph : glyphs) {
        const auto standard = std::ranges::find(standard_mac_names, std::string_view(glyph.name),
            &std::pair<std::string_view, std::uint16_t>::first);
        if (standard != standard_mac_names.end()) {
            put_u16(out, standard->second);
            continue;
        }
        if (glyph.name.empty() || glyph.name.size() > 63)
            throw std::invalid_argument("a glyph name must have 1 to 63 characters");
        put_u16(out, next_own_name++);
        put_u8(strings, static_cast<std::uint8_t>(glyph.name.size()));
        strings.insert(strings.end(), glyph.name.begin(), glyph.name.end());
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

}

std::vector<Table> micr_font_tables(std::span<const Glyph> glyphs)
{
    if (glyphs.empty() || glyphs.size() > 0xFFFF)
        throw std::invalid_argument("a font needs between 1 and 65535 glyphs");
    const std::vector<GlyphMetrics> metrics = metrics_of(glyphs);
    const std::map<char32_t, std::uint16_t> glyph_of = character_map(glyphs);
    auto [glyf, loca] = glyf_and_loca(glyphs);

    // The order TrueType recommends for the file, so that a reader finds the
    // headers first; the directory itself lists the tables by tag.
    std::vector<Table> tables;
    tables.push_back({"head", head_table(metrics)});
    tables.push_back({"hhea", hhea_table(metrics)});
    tables.push_back({"maxp", maxp_table(metrics)});
    tables.push_back({"OS/2", os2_table(metrics, glyphs, glyph_of)});
    tables.push_back({"hmtx", hmtx_table(metrics)});
    tables.push_back({"cmap", cmap_table(glyph_of)});
    tables.push_back({"loca", std::move(loca)});
    tables.push_back({"glyf", std::move(glyf)});
    tables.push_back({"name", name_table()});
    tables.push_back({"post", post_table(glyphs)});
    return tables;
}

Bytes build_micr_font(std::span<const Glyph> glyphs)
{
    return assemble_sfnt(micr_font_tables(glyphs));
}

}
