/*
 * Turns rectangles of ink laid out in square modules into polygon contours for the sixteen glyphs
 * of the font. micr_glyph_sources lists the rectangles, and build_glyph sends them through
 * trace_ink, which merges overlapping and abutting rectangles into closed loops of right-angled
 * corners, then through round_outline, which replaces corners with arcs made of straight pieces.
 * The direction of the loops carries meaning throughout: ink lies on the right of travel, and both
 * the convex or concave test and the sign of the area depend on that. Unusable ink or rounding is
 * reported by throwing std::invalid_argument.
 */
#include "glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace pennaloft::micr {

namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(int factor, Point p) { return {factor * p.x, factor * p.y}; }

int sign(int value) { return (value > 0) - (value < 0); }

// Yields a unit vector only for horizontal and vertical edges, which is what boundary_edges
// produces. A slanted edge would give a diagonal such as (1, 1) and upset the arc arithmetic in
// round_corner.
Point direction(Point from, Point to)
{
    return {sign(to.x - from.x), sign(to.y - from.y)};
}

// Bottom-most first, then left-most: the start of every outline.
bool lower_left(Point a, Point b)
{
    return std::pair(a.y, a.x) < std::pair(b.y, b.x);
}

// The member pointers let one function serve both axes. Duplicates have to go, or two equal edges
// would enclose a cell of zero width.
std::vector<int> sorted_edges(std::span<const Rect> ink, int Rect::*low, int Rect::*high)
{
    std::vector<int> edges;
    for (const Rect& rect : ink) {
        edges.push_back(rect.*low);
        edges.push_back(rect.*high);
    }
    std::ranges::sort(edges);
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// Strict comparisons suffice because the caller tests cell centres, and a centre can't fall on a
// rectangle's edge when those edges are themselves the grid lines.
bool covers(std::span<const Rect> ink, double x, double y)
{
    return std::ranges::any_of(ink, [&](const Rect& rect) {
        return rect.x_min < x && x < rect.x_max && rect.y_min < y && y < rect.y_max;
    });
}

struct Edge {
    Point from;
    Point to;
};

// Every boundary piece of the cells between the rectangles' edges, directed
// so that the ink lies on its right.
std::vector<Edge> boundary_edges(std::span<const Rect> ink)
{
    // The distinct edges cut the plane into cells that are wholly ink or wholly empty, so testing
    // a cell's centre settles the whole cell. With no ink both counts become -1, the loops don't
    // run and the glyph ends up without contours, as the space does.
    const std::vector<int> xs = sorted_edges(ink, &Rect::x_min, &Rect::x_max);
    const std::vector<int> ys = sorted_edges(ink, &Rect::y_min, &Rect::y_max);
    const int columns = static_cast<int>(xs.size()) - 1;
    const int rows = static_cast<int>(ys.size()) - 1;
    auto filled = [&](int column, int row) {
        // Neighbours beyond the grid count as empty, which gives the outermost ink its outer sides
        // and keeps the indexes into xs and ys in range.
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            return false;
        return covers(ink, (xs[column] + xs[column + 1]) / 2.0, (ys[row] + ys[row + 1]) / 2.0);
    };

    std::vector<Edge> edges;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (!filled(column, row))
                continue;
            const int left = xs[column], right = xs[column + 1];
            const int bottom = ys[row], top = ys[row + 1];
            // A side is emitted only where the neighbour is empty, so seams between abutting
            // rectangles vanish. Changing the direction of one side would break the chain from
            // edge to edge that trace_ink follows.
            if (!filled(column, row - 1))
                edges.push_back({{right, bottom}, {left, bottom}});
            if (!filled(column, row + 1))
                edges.push_back({{left, top}, {right, top}});
            if (!filled(column - 1, row))
                edges.push_back({{left, bottom}, {left, top}});
            if (!filled(column + 1, row))
                edges.push_back({{right, top}, {right, bottom}});
        }
    }
    return edges;
}

// Drops vertices where the path runs straight on, which arise because grid lines of one rectangle
// also cut the others. In the transit glyph the tall bar's left side arrives as three pieces,
// split at y 234 and 468 by the two blocks beside it; direction is up on both sides of those
// points, so only the real corners stay.
Outline corners_of(const std::vector<Point>& loop)
{
    Outline corners;
    const std::size_t count = loop.size();
    for (std::size_t index = 0; index < count; ++index) {
        // Adding count before subtracting keeps the unsigned index from wrapping below zero at the
        // first point.
        const Point previous = loop[(index + count - 1) % count];
        const Point here = loop[index];
        const Point next = loop[(index + 1) % count];
        const Point in = direction(previous, here);
        const Point out = direction(here, next);
        if (in != out)
            corners.push_back({here, in, out});
    }
    // The loop begins wherever tracing entered it, so rotation gives the outline its fixed
    // starting corner without changing the cyclic order.
    auto start = std::ranges::min_element(corners, lower_left, &Corner::at);
    std::ranges::rotate(corners, start);
    return corners;
}

int edge_length(Point from, Point to)
{
    return std::abs(to.x - from.x) + std::abs(to.y - from.y);
}

CornerRule rule_for(const Corner& corner, const Rounding& rounding)
{
    return turn_of(corner) == Turn::convex ? rounding.convex : rounding.concave;
}

}

// One is subtracted from the first column and row alone because the last ones are inclusive:
// modules(1, 2, 1, 9) spans x 102 to 258 and y 0 to 702.
Rect modules(int first_column, int last_column, int first_row, int last_row)
{
    return {ink_left + (first_column - 1) * module_size, (first_row - 1) * module_size,
        ink_left + last_column * module_size, last_row * module_size};
}

Turn turn_of(const Corner& corner)
{
    // Going up (0, 1) and then right (1, 0) gives 0 * 0 - 1 * 1 = -1, a right turn and so convex.
    const int cross = corner.in.x * corner.out.y - corner.in.y * corner.out.x;
    return cross < 0 ? Turn::convex : Turn::concave;
}

std::vector<Outline> trace_ink(std::span<const Rect> ink)
{
    for (const Rect& rect : ink) {
        if (rect.x_min >= rect.x_max || rect.y_min >= rect.y_max)
            throw std::invalid_argument("an ink rectangle has no area");
    }

    const std::vector<Edge> edges = boundary_edges(ink);
    std::map<std::pair<int, int>, std::size_t> edge_from;
    for (std::size_t index = 0; index < edges.size(); ++index) {
        const Point from = edges[index].from;
        // Two filled cells that meet only diagonally send two edges out of the shared vertex. The
        // second emplace then fails, since the walk below needs a single successor for a vertex.
        if (!edge_from.emplace(std::pair(from.x, from.y), index).second)
            throw std::invalid_argument("ink touches itself only at a corner");
    }

    std::vector<Outline> outlines;
    std::vector<bool> used(edges.size(), false);
    for (std::size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        std::vector<Point> loop;
        std::size_t index = first;
        // The boundary enters a vertex as often as it leaves it, so with one edge leaving, one
        // also arrives. Following successors therefore leads back to the edge the walk started
        // from, and the loop closes there.
        while (!used[index]) {
            used[index] = true;
            loop.push_back(edges[index].from);
            const Point to = edges[index].to;
            index = edge_from.at(std::pair(to.x, to.y));
        }
        outlines.push_back(corners_of(loop));
    }
    // No two outlines share a starting corner, so the order is fully determined. The zero's outer
    // outline, from (102, 0), precedes its counter, from (258, 78).
    std::ranges::sort(outlines, lower_left, [](const Outline& outline) { return outline.front().at; });
    return outlines;
}

// Returns the arc's points in travel order, from the arriving edge to the leaving one. For a
// corner at (102, 702) entered upwards and left rightwards with radius 38, the centre is (140,
// 664), and three segments give (102, 664), (107, 683), (121, 697) and (140, 702).
std::vector<Point> round_corner(const Corner& corner, CornerRule rule)
{
    if (rule.radius == 0)
        return {corner.at};
    if (rule.segments < 1)
        throw std::invalid_argument("a rounded corner needs at least one segment");

    // The arc's centre sits one radius back along the arriving edge and one
    // radius on along the leaving edge, so the arc meets both edges tangentially.
    const Point centre = corner.at + rule.radius * (corner.out - corner.in);
    std::vector<Point> points;
    // The bound is inclusive because n segments need n + 1 points, both tangent points among them.
    for (int step = 0; step <= rule.segments; ++step) {
        const double angle = std::numbers::pi / 2 * step / rule.segments;
        const double along_out = -rule.radius * std::cos(angle);
        const double along_in = rule.radius * std::sin(angle);
        // One of the two directions is zero on a given axis, so a coordinate takes just one of the
        // two terms. lround treats both signs alike, which keeps mirrored corners mirrored after
        // rounding.
        points.push_back({
            centre.x + static_cast<int>(std::lround(along_out * corner.out.x + along_in * corner.in.x)),
            centre.y + static_cast<int>(std::lround(along_out * corner.out.y + along_in * corner.in.y)),
        });
    }
    return points;
}

Contour round_outline(const Outline& outline, const Rounding& rounding)
{
    Contour contour;
    for (std::size_t index = 0; index < outline.size(); ++index) {
        const Corner& corner = outline[index];
        const Corner& next = outline[(index + 1) % outline.size()];
        // Arcs at both ends use up one radius each of the edge. Two 38-unit arcs need 76 units and
        // fit a 78-unit edge, while a radius of 40 would need 80 and be refused.
        if (rule_for(corner, rounding).radius + rule_for(next, rounding).radius
            > edge_length(corner.at, next.at))
            throw std::invalid_argument("an edge is too short for the rounding of its corners");
        for (Point point : round_corner(corner, rule_for(corner, rounding))) {
            if (contour.empty() || contour.back() != point)
                contour.push_back(point);
        }
    }
    // Arcs that exactly fill an edge share their end points.
    if (contour.size() > 1 && contour.front() == contour.back())
        contour.pop_back();
    return contour;
}

long long twice_signed_area(const Contour& contour)
{
    long long sum = 0;
    for (std::size_t index = 0; index < contour.size(); ++index) {
        const Point a = contour[index];
        const Point b = contour[(index + 1) % contour.size()];
        // Widening before the multiplication keeps the products from overflowing int.
        sum += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
    }
    return sum;
}

std::vector<GlyphSource> micr_glyph_sources()
{
    // 38 units is just under half a module: a one-module stroke keeps 2 units
    // of straight edge between the arcs at its end, so no stroke comes to a point.
    const Rounding stroke{.convex = {38, 3}, .concave = {0, 1}};
    // The zero is the one oval character: two-module arcs outside and
    // one-module arcs in its counter, long enough to need 22.5° steps.
    const Rounding zero{.convex = {156, 4}, .concave = {78, 4}};

    // The dash bars sit half a module off the grid, from 2.5 to 6.5 modules up.
    auto dash_bar = [](int first_column, int last_column) {
        // Only the x range is borrowed from the grid. Module size is even, so the halves are
        // exact: y runs from 195 to 507.
        const Rect columns = modules(first_column, last_column, 1, 1);
        return Rect{columns.x_min, 5 * module_size / 2, columns.x_max, 13 * module_size / 2};
    };

    // The position in this list becomes the glyph's position in the built font data, so reordering
    // entries renumbers glyphs. An advance of 750 leaves 102 units on either side of the seven
    // columns, which end at x 648. Rectangles may overlap, as two strokes of the four do, because
    // tracing takes their union.
    return {
        {".notdef", U"", 500, {}, stroke},
        {"space", U" ", 750, {}, stroke},
        {"zero", U"0", 750,
            {modules(1, 2, 1, 9), modules(6, 7, 1, 9), modules(3, 5, 1, 1), modules(3, 5, 9, 9)},
            zero},
        {"one", U"1", 750, {modules(4, 6, 9, 9), modules(6, 6, 4, 8), modules(5, 7, 1, 3)}, stroke},
        {"two", U"2", 750,
            {modules(4, 7, 9, 9), modules(7, 7, 6, 8), modules(4, 7, 5, 5), modules(4, 5, 3, 4),
                modules(4, 7, 1, 2)},
            stroke},
        {"three", U"3", 750,
            {modules(3, 7, 9, 9), modules(7, 7, 6, 8), modules(4, 7, 5, 5), modules(6, 7, 2, 4),
                modules(3, 7, 1, 1)},
            stroke},
        {"four", U"4", 750, {modules(2, 2, 4, 9), modules(2, 7, 4, 4), modules(5, 6, 1, 6)}, stroke},
        {"five", U"5", 750,
            {modules(3, 7, 9, 9), modules(3, 3, 6, 8), modules(3, 7, 5, 5), modules(6, 7, 2, 4),
                modules(3, 7, 1, 1)},
            stroke},
        {"six", U"6", 750,
            {modules(2, 5, 9, 9), modules(2, 2, 6, 8), modules(2, 7, 5, 5), modules(2, 3, 2, 4),
                modules(6, 7, 2, 4), modules(2, 7, 1, 1)},
            stroke},
        {"seven", U"7", 750,
            {modules(3, 7, 9, 9), modules(7, 7, 6, 8), modules(5, 7, 5, 5), modules(5, 6, 1, 4)},
            stroke},
        {"eight", U"8", 750,
            {modules(2, 6, 9, 9), modules(2, 2, 6, 8), modules(6, 6, 6, 8), modules(1, 7, 5, 5),
                modules(1, 2, 2, 4), modules(6, 7, 2, 4), modules(1, 7, 1, 1)},
            stroke},
        {"nine", U"9", 750,
            {modules(2, 7, 9, 9), modules(2, 2, 6, 8), modules(7, 7, 6, 8), modules(2, 7, 5, 5),
                modules(6, 7, 1, 4)},
            stroke},
        {"transit", U"Aa\u2446", 750, {modules(1, 1, 1, 9), modules(4, 7, 7, 9), modules(4, 7, 1, 3)},
            stroke},
        {"amount", U"Bb\u2447", 750, {modules(1, 1, 1, 9), modules(4, 7, 4, 6), modules(6, 7, 2, 3)},
            stroke},
        {"onus", U"Cc\u2448", 750, {modules(1, 2, 2, 8), modules(4, 5, 2, 8), modules(6, 7, 7, 8)},
            stroke},
        {"dash", U"Dd\u2449", 750, {dash_bar(1, 2), dash_bar(4, 4), dash_bar(6, 7)}, stroke},
    };
}

Glyph build_glyph(const GlyphSource& source)
{
    Glyph glyph{std::string(source.name), std::u32string(source.characters), source.advance, {}};
    for (const Outline& outline : trace_ink(source.ink))
        glyph.contours.push_back(round_outline(outline, source.rounding));
    return glyph;
}

std::vector<Glyph> build_micr_glyphs()
{
    std::vector<Glyph> glyphs;
    for (const GlyphSource& source : micr_glyph_sources())
        glyphs.push_back(build_glyph(source));
    return glyphs;
}

}
