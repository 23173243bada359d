// Outline tracing, corner rounding and glyph encoding of the MICR font
// compiler, on small inks whose outlines can be worked out by hand.

#include "glyphs.hpp"
#include "sfnt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace pennaloft::micr {
namespace {

// Follows small inks through the font compiler: trace_ink turns rectangles into outlines,
// round_outline turns an outline into a contour, and encode_simple_glyph packs contours into
// bytes. The outline tests take the first two steps through outline_of and look at points, at area
// signs or at the exception thrown. The last test writes a record and reads it back with a decoder
// kept here, apart from the encoder. The rounding below is shared by the outline tests: a convex
// corner becomes an arc of radius 38 in 3 segments, a concave one stays a single point.
const Rounding stroke{.convex = {38, 3}, .concave = {0, 1}};

std::string text(const Contour& contour)
{
    std::string out;
    for (Point point : contour)
        out += "(" + std::to_string(point.x) + "," + std::to_string(point.y) + ")";
    return out;
}

// Where a contour starts is free; its direction and its points are not.
::testing::AssertionResult same_cycle(const Contour& actual, const Contour& expected)
{
    // Tries actual at every starting point. Rotation keeps the direction, so a contour traced the
    // other way round fails, and an empty actual fails because the loop never runs.
    for (std::size_t shift = 0; shift < actual.size(); ++shift) {
        Contour rotated = actual;
        std::ranges::rotate(rotated, rotated.begin() + static_cast<std::ptrdiff_t>(shift));
        if (rotated == expected)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << text(actual) << "\nwant " << text(expected);
}

// Exceptions from tracing and from rounding both pass through, which the refusal test relies on.
// The contours keep the order in which trace_ink gives the outlines.
std::vector<Contour> outline_of(const std::vector<Rect>& ink, const Rounding& rounding)
{
    std::vector<Contour> contours;
    for (const Outline& outline : trace_ink(ink))
        contours.push_back(round_outline(outline, rounding));
    return contours;
}

TEST(MicrOutline, RoundsConvexCornersAndKeepsConcaveOnesSharp)
{
    // modules takes the first and last column, then the first and last row, in steps of 78 units:
    // modules(1, 1, 1, 1) spans x 102 to 180 and y 0 to 78. One module has 4 arcs of 4 points, 16
    // in all; the L has 5 arcs and one sharp point, 21.
    struct Case {
        const char* name;
        std::vector<Rect> ink;
        Contour expected;
    } cases[] = {
        // Every corner is the mirror image of (610,0) (629,5) (643,19) (648,38),
        // with 2 units of straight edge between the arcs on each side.
        {"one module", {modules(1, 1, 1, 1)},
            {{102, 38}, {102, 40}, {107, 59}, {121, 73}, {140, 78}, {142, 78}, {161, 73}, {175, 59},
                {180, 40}, {180, 38}, {175, 19}, {161, 5}, {142, 0}, {140, 0}, {121, 5}, {107, 19}}},
        // Five rounded corners and the sharp inner corner at (180, 78).
        {"L of three modules", {modules(1, 2, 1, 1), modules(1, 1, 2, 2)},
            {{140, 0}, {121, 5}, {107, 19}, {102, 38}, {102, 118}, {107, 137}, {121, 151}, {140, 156},
                {142, 156}, {161, 151}, {175, 137}, {180, 118}, {180, 78}, {220, 78}, {239, 73},
                {253, 59}, {258, 40}, {258, 38}, {253, 19}, {239, 5}, {220, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<Contour> contours = outline_of(test.ink, stroke);
        // Fatal, because the next line indexes the first contour.
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_TRUE(same_cycle(contours[0], test.expected));
    }
}

TEST(MicrOutline, OuterContoursRunClockwiseAndCountersCounterClockwise)
{
    // Signs of the signed areas, outlines ordered by their lowest-left corner.
    struct Case {
        const char* name;
        // The ring fills the border of 3 by 3 modules and leaves module (2, 2) open. Its outer
        // corner lies lower than the hole's, so the outer sign comes first.
        std::vector<Rect> ink;
        std::vector<int> area_signs;
    } cases[] = {
        {"two separate bars", {modules(1, 1, 1, 9), modules(4, 7, 1, 3)}, {-1, -1}},
        {"ring", {modules(1, 3, 1, 1), modules(1, 3, 3, 3), modules(1, 1, 2, 2), modules(3, 3, 2, 2)}, {-1, 1}},
        {"ring around an island",
            {modules(1, 5, 1, 1), modules(1, 5, 5, 5), modules(1, 1, 2, 4), modules(5, 5, 2, 4),
                modules(3, 3, 3, 3)},
            {-1, 1, -1}},
        {"overlapping rectangles make one outline", {modules(1, 3, 1, 2), modules(2, 4, 2, 3)}, {-1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<int> signs;
        for (const Contour& contour : outline_of(test.ink, stroke)) {
            const long long area = twice_signed_area(contour);
            // With y pointing up, a clockwise contour has a negative area and a counter a positive
            // one. Zero would mean a collapsed contour and matches no expected sign.
            signs.push_back(area < 0 ? -1 : area > 0 ? 1 : 0);
        }
        EXPECT_EQ(signs, test.area_signs);
    }
}

TEST(MicrOutline, RefusesInkItCannotOutline)
{
    // Arcs of radius 40 at both ends of a 78 unit edge need 80 units, while the radius of 38 needs
    // 76 and fits. The last rectangle has the same x on both sides, so its width is 0.
    struct Case {
        const char* name;
        std::vector<Rect> ink;
        Rounding rounding;
    } cases[] = {
        {"modules touching only at a corner", {modules(1, 1, 1, 1), modules(2, 2, 2, 2)}, stroke},
        {"arcs longer than their edge", {modules(1, 1, 1, 1)}, {.convex = {40, 3}, .concave = {0, 1}}},
        {"a rectangle without area", {Rect{102, 0, 102, 78}}, stroke},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(outline_of(test.ink, test.rounding), std::invalid_argument);
    }
}

// Reads a simple-glyph record back by the TrueType rules, independently of
// the encoder, so that the two cannot share a mistake.
struct Decoded {
    Rect box;
    std::vector<Contour> contours;
};

Decoded decode_simple_glyph(const Bytes& bytes)
{
    std::size_t at = 0;
    auto u8 = [&] { return bytes.at(at++); };
    auto i16 = [&] {
        // The high byte is read in a statement of its own, since the operands of | have no fixed
        // order. The cast restores the sign: FF 00 becomes -256.
        const int high = u8();
        return static_cast<std::int16_t>(high << 8 | u8());
    };
    Decoded glyph;
    const int contour_count = i16();
    // A braced list is evaluated from left to right, so the four reads fill x_min, y_min, x_max
    // and y_max in file order.
    glyph.box = {i16(), i16(), i16(), i16()};
    std::vector<int> ends;
    for (int contour = 0; contour < contour_count; ++contour)
        ends.push_back(static_cast<std::uint16_t>(i16()));
    // The right side is evaluated first, so the length field itself is already passed when its
    // value is added.
    at += static_cast<std::uint16_t>(i16()); // instructions
    // The end indices count through the whole glyph: contours of 3, 2 and 1 points end at 2, 4 and
    // 5, which makes 6 points. At least one contour is required.
    const std::size_t point_count = static_cast<std::size_t>(ends.back()) + 1;
    std::vector<std::uint8_t> flags;
    while (flags.size() < point_count) {
        const std::uint8_t flag = u8();
        flags.push_back(flag);
        // A repeat flag is followed by the number of further copies, so one run covers at most 256
        // points.
        if (flag & 0x08) {
            for (int copy = u8(); copy > 0; --copy)
                flags.push_back(flag);
        }
    }
    // A short delta is one byte of magnitude, and the second flag then means plus. Without the
    // short flag, the second flag means unchanged and takes no bytes; otherwise a signed two-byte
    // delta follows. The running value is not reset between contours.
    auto coordinates = [&](std::uint8_t short_flag, std::uint8_t same_flag) {
        std::vector<int> values;
        int value = 0;
        for (std::uint8_t flag : flags) {
            if (flag & short_flag)
                value += (flag & same_flag) ? u8() : -u8();
            else if (!(flag & same_flag))
                value += i16();
            values.push_back(value);
        }
        return values;
    };
    // All x deltas are stored before the first y delta, and both calls advance the same read
    // position, so these two lines must keep their order.
    const std::vector<int> xs = coordinates(0x02, 0x10);
    const std::vector<int> ys = coordinates(0x04, 0x20);
    std::size_t point = 0;
    for (int end : ends) {
        Contour contour;
        // The point index runs on from one contour to the next, because the ends are indices into
        // the whole glyph.
        for (; point <= static_cast<std::size_t>(end); ++point) {
            EXPECT_TRUE(flags[point] & 0x01) << "point " << point << " is off the curve";
            contour.push_back({xs[point], ys[point]});
        }
        glyph.contours.push_back(contour);
    }
    EXPECT_EQ(at, bytes.size()) << "bytes left over after the last coordinate";
    return glyph;
}

TEST(MicrGlyphRecord, DecodesToTheSamePoints)
{
    struct Case {
        const char* name;
        std::vector<Contour> contours;
    } cases[] = {
        // 255 is the largest one-byte delta, 256 the smallest two-byte one,
        // each in both directions; repeated coordinates take no bytes.
        {"deltas around the one-byte limit",
            {{{0, 0}, {255, 0}, {255, 255}, {0, 255}, {-256, 255}, {-256, -1}, {0, -1}, {0, -257}}}},
        {"coordinates far from the origin", {{{-1000, 2000}, {1000, 2000}, {1000, -2000}}}},
        // 300 points with equal flags need more than one repeat run.
        {"a long run of equal flags", [] {
             Contour steps;
             // From the second point on, the step is (3, 2) throughout, so the deltas stay small
             // and positive.
             for (int step = 0; step < 300; ++step)
                 steps.push_back({3 * step, 2 * step});
             return std::vector<Contour>{steps};
         }()},
        {"several contours", {{{102, 0}, {180, 0}, {180, 78}}, {{336, 195}, {414, 507}}, {{648, 702}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Decoded decoded = decode_simple_glyph(encode_simple_glyph(test.contours));
        EXPECT_EQ(decoded.contours, test.contours);
        // The box in the record is compared with the one computed from the original points, not
        // from the decoded ones.
        const Rect box = ink_box(test.contours);
        EXPECT_EQ(std::tie(decoded.box.x_min, decoded.box.y_min, decoded.box.x_max, decoded.box.y_max),
            std::tie(box.x_min, box.y_min, box.x_max, box.y_max));
    }
}

}
}
