#pragma once

// Glyph geometry of the MICR font: ink as unions of grid modules, traced into
// polygons and given rounded corners. Nothing here knows about font tables.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pennaloft::micr {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

using Contour = std::vector<Point>;

// A rectangle in font units, y up.
struct Rect {
    int x_min = 0;
    int y_min = 0;
    int x_max = 0;
    int y_max = 0;
};

inline constexpr int module_size = 78;
inline constexpr int ink_left = 102;
inline constexpr int ink_right = ink_left + 7 * module_size;
inline constexpr int ink_top = 9 * module_size;

// Columns count 1..7 from x 102, rows 1..9 from the baseline, both inclusive.
Rect modules(int first_column, int last_column, int first_row, int last_row);

// A corner of a traced outline: the vertex and the unit directions of the
// edges arriving at it and leaving it. Outlines keep the ink on their right,
// so a right turn is a convex corner of the ink and a left turn a concave one.
struct Corner {
    Point at;
    Point in;
    Point out;
};

enum class Turn { convex, concave };

Turn turn_of(const Corner&);

using Outline = std::vector<Corner>;

// Boundaries of the union of the rectangles: outer boundaries clockwise,
// boundaries of enclosed counters counter-clockwise (y up). Each outline
// starts at its lowest-left corner and outlines are ordered by that corner.
// Ink that touches itself only at a point has no single boundary there and
// is refused with std::invalid_argument.
std::vector<Outline> trace_ink(std::span<const Rect> ink);

// A corner replaced by an arc of `radius` units drawn as `segments` straight
// pieces; radius 0 keeps the corner sharp.
struct CornerRule {
    int radius = 0;
    int segments = 1;
};

struct Rounding {
    CornerRule convex;
    CornerRule concave;
};

std::vector<Point> round_corner(const Corner&, CornerRule);

// The outline as on-curve points with every corner rounded by its rule.
// Refuses (std::invalid_argument) an edge too short for the arcs at its ends.
Contour round_outline(const Outline&, const Rounding&);

// Twice the signed area: negative for clockwise contours (y up).
long long twice_signed_area(const Contour&);

struct GlyphSource {
    std::string_view name;
    std::u32string_view characters;
    int advance = 0;
    std::vector<Rect> ink;
    Rounding rounding;
};

struct Glyph {
    std::string name;
    std::u32string characters;
    int advance = 0;
    std::vector<Contour> contours;
};

// The sixteen glyphs in font order, .notdef first.
std::vector<GlyphSource> micr_glyph_sources();

Glyph build_glyph(const GlyphSource&);

std::vector<Glyph> build_micr_glyphs();

}
