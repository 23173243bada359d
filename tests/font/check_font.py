"""Reads the compiled MICR font back with fontTools and checks it against the
font's design: the table set and header values, the character map, and each
glyph's metrics, outline shape, contour directions and corner points.

usage: check_font.py <font.ttf>
"""

import struct
import sys
import unittest

from fontTools.ttLib import TTFont

FONT_PATH = None

TAGS = ["OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"]

# Sizes fixed by the table formats and versions the font uses.
TABLE_LENGTHS = {"OS/2": 96, "head": 54, "hhea": 36, "maxp": 32, "loca": 17 * 2, "hmtx": 2 * 4 + 14 * 2}

# The whole file: 3,728 base64 characters once the page embeds it.
FILE_SIZE = 2796

HEADER_VALUES = [
    ("head", "tableVersion", 1.0),
    ("head", "fontRevision", 1.0),
    ("head", "magicNumber", 0x5F0F3CF5),
    ("head", "flags", 0x0003),
    ("head", "unitsPerEm", 1000),
    ("head", "xMin", 102),
    ("head", "yMin", 0),
    ("head", "xMax", 648),
    ("head", "yMax", 702),
    ("head", "macStyle", 0),
    ("head", "lowestRecPPEM", 3),
    ("head", "fontDirectionHint", 2),
    ("head", "indexToLocFormat", 0),
    ("head", "glyphDataFormat", 0),
    ("hhea", "ascent", 702),
    ("hhea", "descent", 0),
    ("hhea", "lineGap", 0),
    ("hhea", "advanceWidthMax", 750),
    ("hhea", "minLeftSideBearing", 102),
    ("hhea", "minRightSideBearing", 102),
    ("hhea", "xMaxExtent", 648),
    ("hhea", "caretSlopeRise", 1),
    ("hhea", "caretSlopeRun", 0),
    ("hhea", "caretOffset", 0),
    ("hhea", "metricDataFormat", 0),
    ("hhea", "numberOfHMetrics", 2),
    ("maxp", "tableVersion", 0x00010000),
    ("maxp", "numGlyphs", 16),
    ("maxp", "maxPoints", 48),
    ("maxp", "maxContours", 3),
    ("maxp", "maxCompositePoints", 0),
    ("maxp", "maxCompositeContours", 0),
    ("maxp", "maxZones", 2),
    ("maxp", "maxTwilightPoints", 0),
    ("maxp", "maxStorage", 0),
    ("maxp", "maxFunctionDefs", 0),
    ("maxp", "maxInstructionDefs", 0),
    ("maxp", "maxStackElements", 0),
    ("maxp", "maxSizeOfInstructions", 0),
    ("maxp", "maxComponentElements", 0),
    ("maxp", "maxComponentDepth", 0),
    ("OS/2", "version", 3),
    ("OS/2", "xAvgCharWidth", 750),
    ("OS/2", "usWeightClass", 400),
    ("OS/2", "usWidthClass", 5),
    ("OS/2", "fsType", 0),
    ("OS/2", "ySubscriptXSize", 0),
    ("OS/2", "ySubscriptYSize", 0),
    ("OS/2", "ySubscriptXOffset", 0),
    ("OS/2", "ySubscriptYOffset", 0),
    ("OS/2", "ySuperscriptXSize", 0),
    ("OS/2", "ySuperscriptYSize", 0),
    ("OS/2", "ySuperscriptXOffset", 0),
    ("OS/2", "ySuperscriptYOffset", 0),
    ("OS/2", "yStrikeoutSize", 0),
    ("OS/2", "yStrikeoutPosition", 0),
    ("OS/2", "sFamilyClass", 0),
    ("OS/2", "ulUnicodeRange1", 1 << 0),
    ("OS/2", "ulUnicodeRange2", 1 << (41 - 32)),
    ("OS/2", "ulUnicodeRange3", 0),
    ("OS/2", "ulUnicodeRange4", 0),
    ("OS/2", "achVendID", "NONE"),
    ("OS/2", "fsSelection", 0),
    ("OS/2", "usFirstCharIndex", 0x0020),
    ("OS/2", "usLastCharIndex", 0x2449),
    ("OS/2", "sTypoAscender", 800),
    ("OS/2", "sTypoDescender", -200),
    ("OS/2", "sTypoLineGap", 0),
    ("OS/2", "usWinAscent", 702),
    ("OS/2", "usWinDescent", 0),
    ("OS/2", "ulCodePageRange1", 0),
    ("OS/2", "ulCodePageRange2", 0),
    ("OS/2", "sxHeight", 0),
    ("OS/2", "sCapHeight", 0),
    ("OS/2", "usDefaultChar", 0),
    ("OS/2", "usBreakChar", 32),
    ("OS/2", "usMaxContext", 0),
    ("post", "formatType", 2.0),
    ("post", "italicAngle", 0),
    ("post", "underlinePosition", 0),
    ("post", "underlineThickness", 0),
    ("post", "isFixedPitch", 1),
    ("post", "minMemType42", 0),
    ("post", "maxMemType42", 0),
    ("post", "minMemType1", 0),
    ("post", "maxMemType1", 0),
]

# name, characters, advance, ink box (None when empty), contours, points
# (four per rounded corner, one per sharp one, five per corner of the zero).
GLYPHS = [
    (".notdef", "", 500, None, 0, 0),
    ("space", " ", 750, None, 0, 0),
    ("zero", "0", 750, (102, 0, 648, 702), 2, 40),
    ("one", "1", 750, (336, 0, 648, 702), 1, 31),
    ("two", "2", 750, (336, 0, 648, 702), 1, 36),
    ("three", "3", 750, (258, 0, 648, 702), 1, 36),
    ("four", "4", 750, (180, 0, 648, 702), 1, 41),
    ("five", "5", 750, (258, 0, 648, 702), 1, 36),
    ("six", "6", 750, (180, 0, 648, 702), 2, 30),
    ("seven", "7", 750, (258, 0, 648, 702), 1, 31),
    ("eight", "8", 750, (102, 0, 648, 702), 3, 34),
    ("nine", "9", 750, (180, 0, 648, 702), 2, 25),
    ("transit", "Aa\u2446", 750, (102, 0, 648, 702), 3, 48),
    ("amount", "Bb\u2447", 750, (102, 0, 648, 702), 2, 37),
    ("onus", "Cc\u2448", 750, (102, 78, 648, 624), 2, 37),
    ("dash", "Dd\u2449", 750, (102, 195, 648, 507), 3, 48),
]

# The ink module by module, top row (r9) first, columns c1 to c7, sampled at
# each module's centre. The zero's 156-unit corner arcs pass inside the
# centres of its four corner modules, so those read as blank.
ART = {
    "zero": [".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."],
    "one": ["...###.", ".....#.", ".....#.", ".....#.", ".....#.", ".....#.", "....###", "....###", "....###"],
    "two": ["...####", "......#", "......#", "......#", "...####", "...##..", "...##..", "...####", "...####"],
    "three": ["..#####", "......#", "......#", "......#", "...####", ".....##", ".....##", ".....##", "..#####"],
    "four": [".#.....", ".#.....", ".#.....", ".#..##.", ".#..##.", ".######", "....##.", "....##.", "....##."],
    "five": ["..#####", "..#....", "..#....", "..#....", "..#####", ".....##", ".....##", ".....##", "..#####"],
    "six": [".####..", ".#.....", ".#.....", ".#.....", ".######", ".##..##", ".##..##", ".##..##", ".######"],
    "seven": ["..#####", "......#", "......#", "......#", "....###", "....##.", "....##.", "....##.", "....##."],
    "eight": [".#####.", ".#...#.", ".#...#.", ".#...#.", "#######", "##...##", "##...##", "##...##", "#######"],
    "nine": [".######", ".#....#", ".#....#", ".#....#", ".######", ".....##", ".....##", ".....##", ".....##"],
    "transit": ["#..####", "#..####", "#..####", "#......", "#......", "#......", "#..####", "#..####", "#..####"],
    "amount": ["#......", "#......", "#......", "#..####", "#..####", "#..####", "#....##", "#....##", "#......"],
    "onus": [".......", "##.####", "##.####", "##.##..", "##.##..", "##.##..", "##.##..", "##.##..", "......."],
}

# The dash sits half a module off the grid: one box per bar.
DASH_BARS = [(102, 195, 258, 507), (336, 195, 414, 507), (492, 195, 648, 507)]

# Runs of points that must follow one another along a contour, in either
# direction, and the glyphs that must contain them.
CORNERS = [
    # A 38-unit convex corner in 30° steps, at (648, 0).
    ([(610, 0), (629, 5), (643, 19), (648, 38)],
     ["one", "two", "three", "five", "six", "eight", "nine", "transit"]),
    # The same corner at the other end of a one-module stroke: 2 units of edge between the arcs.
    ([(336, 662), (336, 664), (341, 683)], ["one"]),
    # The zero's outer corner, 156 units in 22.5° steps, at (102, 0).
    ([(258, 0), (198, 12), (148, 46), (114, 96), (102, 156)], ["zero"]),
    # Its counter's corner, 78 units, at (258, 78).
    ([(258, 156), (264, 126), (281, 101), (306, 84), (336, 78)], ["zero"]),
    # Counters of six, eight and nine keep sharp corners.
    ([(336, 78), (492, 78), (492, 312), (336, 312)], ["six"]),
    ([(258, 390), (570, 390), (570, 624), (258, 624)], ["nine"]),
]

NAMES = {
    1: "Scrivane MICR",
    2: "Regular",
    3: "Scrivane MICR Regular 1.000",
    4: "Scrivane MICR",
    5: "Version 1.000",
    6: "ScrivaneMICR-Regular",
}


def contours_of(font, name):
    glyph = font["glyf"][name]
    if glyph.numberOfContours == 0:
        return []
    coordinates = list(glyph.coordinates)
    contours, start = [], 0
    for end in glyph.endPtsOfContours:
        contours.append([tuple(point) for point in coordinates[start:end + 1]])
        start = end + 1
    return contours


def twice_signed_area(contour):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]))


def winding(contours, x, y):
    """Non-zero winding number of the point against the polygons."""
    total = 0
    for contour in contours:
        for (x0, y0), (x1, y1) in zip(contour, contour[1:] + contour[:1]):
            cross = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)
            if y0 <= y < y1 and cross > 0:
                total += 1
            elif y1 <= y < y0 and cross < 0:
                total -= 1
    return total


def follows(contour, run):
    """Whether the points of `run` appear in a row along the closed contour, either way round."""
    size = len(contour)
    for sequence in (run, run[::-1]):
        for start in range(size):
            if all(contour[(start + step) % size] == point for step, point in enumerate(sequence)):
                return True
    return False


class FontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(FONT_PATH, "rb") as file:
            cls.data = file.read()
        cls.font = TTFont(FONT_PATH, checkChecksums=2)

    def directory(self):
        count = struct.unpack(">H", self.data[4:6])[0]
        entries = []
        for index in range(count):
            tag, checksum, offset, length = struct.unpack(">4sIII", self.data[12 + 16 * index:28 + 16 * index])
            entries.append((tag.decode("latin-1"), checksum, offset, length))
        return entries

    def test_file_structure(self):
        version, count, search_range, entry_selector, range_shift = struct.unpack(">IHHHH", self.data[:12])
        self.assertEqual((version, count), (0x00010000, 10))
        self.assertEqual((search_range, entry_selector, range_shift), (128, 3, 32))
        entries = self.directory()
        self.assertEqual([entry[0] for entry in entries], TAGS)

        spans = sorted((offset, offset + length, tag) for tag, _, offset, length in entries)
        for (_, end, tag), (start, _, following) in zip(spans, spans[1:]):
            self.assertLessEqual(end, start, f"{tag} overlaps {following}")
        for tag, checksum, offset, length in entries:
            with self.subTest(table=tag):
                self.assertEqual(offset % 4, 0)
                padded = self.data[offset:offset + length] + bytes(-length % 4)
                if tag == "head":
                    padded = padded[:8] + bytes(4) + padded[12:]
                words = struct.unpack(f">{len(padded) // 4}I", padded)
                self.assertEqual(sum(words) & 0xFFFFFFFF, checksum)
                if tag in TABLE_LENGTHS:
                    self.assertEqual(length, TABLE_LENGTHS[tag])

        self.assertEqual(len(self.data), FILE_SIZE)
        self.assertEqual(len(self.data) % 4, 0)
        whole = sum(struct.unpack(f">{len(self.data) // 4}I", self.data)) & 0xFFFFFFFF
        self.assertEqual(whole, 0xB1B0AFBA, "head.checkSumAdjustment does not balance the file")

    def test_header_values(self):
        for tag, field, expected in HEADER_VALUES:
            with self.subTest(table=tag, field=field):
                self.assertEqual(getattr(self.font[tag], field), expected)
        os2 = self.font["OS/2"]
        self.assertEqual(os2.panose.__dict__, {key: 0 for key in os2.panose.__dict__})

    def test_glyphs(self):
        self.assertEqual(self.font.getGlyphOrder(), [row[0] for row in GLYPHS])
        self.assertEqual(self.font["post"].extraNames, ["transit", "amount", "onus", "dash"])
        glyf, hmtx = self.font["glyf"], self.font["hmtx"]
        for name, _, advance, box, contour_count, point_count in GLYPHS:
            with self.subTest(glyph=name):
                glyph = glyf[name]
                self.assertFalse(glyph.isComposite())
                self.assertEqual(glyph.numberOfContours, contour_count)
                contours = contours_of(self.font, name)
                self.assertEqual(sum(len(contour) for contour in contours), point_count)
                width, left_side_bearing = hmtx[name]
                self.assertEqual(width, advance)
                if box is None:
                    self.assertEqual(left_side_bearing, 0)
                    continue
                points = [point for contour in contours for point in contour]
                drawn = (min(x for x, _ in points), min(y for _, y in points),
                         max(x for x, _ in points), max(y for _, y in points))
                self.assertEqual(drawn, box)
                self.assertEqual((glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax), box)
                self.assertEqual(left_side_bearing, box[0])
                self.assertTrue(all(flag & 1 for flag in glyph.flags), "off-curve point")
                self.assertEqual(len(glyph.program.getBytecode()), 0)

    def test_character_map(self):
        expected = {ord(character): name for name, characters, *_ in GLYPHS for character in characters}
        subtables = [(table.platformID, table.platEncID, table.format, table.language)
                     for table in self.font["cmap"].tables]
        self.assertEqual(subtables, [(0, 3, 4, 0), (3, 1, 4, 0)])
        for table in self.font["cmap"].tables:
            with self.subTest(platform=table.platformID):
                self.assertEqual(table.cmap, expected)

        raw = self.font.reader["cmap"]
        offsets = {struct.unpack(">I", raw[8 + 8 * index:12 + 8 * index])[0] for index in range(2)}
        self.assertEqual(len(offsets), 1, "the two records should share one subtable")
        sub = raw[offsets.pop():]
        segment_count = struct.unpack(">H", sub[6:8])[0] // 2
        self.assertEqual(struct.unpack(">3H", sub[8:14]), (8, 2, 4), "searchRange, entrySelector, rangeShift")
        ends = struct.unpack(f">{segment_count}H", sub[14:14 + 2 * segment_count])
        at = 16 + 2 * segment_count
        starts = struct.unpack(f">{segment_count}H", sub[at:at + 2 * segment_count])
        deltas = struct.unpack(f">{segment_count}h", sub[at + 2 * segment_count:at + 4 * segment_count])
        range_offsets = struct.unpack(f">{segment_count}H", sub[at + 4 * segment_count:at + 6 * segment_count])
        self.assertEqual(list(zip(starts, ends, deltas)), [
            (0x0020, 0x0020, -31),
            (0x0030, 0x0039, -46),
            (0x0041, 0x0044, -53),
            (0x0061, 0x0064, -85),
            (0x2446, 0x2449, -9274),
            (0xFFFF, 0xFFFF, 1),
        ])
        self.assertEqual(set(range_offsets), {0})

    def test_names(self):
        records = self.font["name"].names
        self.assertEqual(len(records), 14)
        platforms = {(1, 0, 0): "mac_roman", (3, 1, 0x0409): "utf_16_be"}
        for (platform, encoding, language), codec in platforms.items():
            texts = {record.nameID: record.string.decode(codec) for record in records
                     if (record.platformID, record.platEncID, record.langID) == (platform, encoding, language)}
            with self.subTest(platform=platform):
                self.assertEqual(sorted(texts), list(range(7)))
                self.assertTrue(texts[0].strip(), "the legal notice is empty")
                self.assertEqual({id: texts[id] for id in NAMES}, NAMES)

    def test_outlines_cover_the_ink(self):
        for name, rows in ART.items():
            with self.subTest(glyph=name):
                contours = contours_of(self.font, name)
                drawn = []
                for row in range(9, 0, -1):
                    y = 78 * row - 39
                    drawn.append("".join("#" if winding(contours, 102 + 78 * column - 39, y) else "."
                                         for column in range(1, 8)))
                self.assertEqual(drawn, rows)
        bars = sorted((min(x for x, _ in contour), min(y for _, y in contour),
                       max(x for x, _ in contour), max(y for _, y in contour))
                      for contour in contours_of(self.font, "dash"))
        self.assertEqual(bars, DASH_BARS)

    def test_contour_directions(self):
        # TrueType fills by the non-zero rule: outer contours run clockwise and
        # counters counter-clockwise, so every counter stays empty.
        for name, *_ in GLYPHS:
            contours = contours_of(self.font, name)
            for index, contour in enumerate(contours):
                others = contours[:index] + contours[index + 1:]
                inside = any(winding([other], *contour[0]) for other in others)
                with self.subTest(glyph=name, contour=index):
                    area = twice_signed_area(contour)
                    if inside:
                        self.assertGreater(area, 0, "a counter runs clockwise")
                    else:
                        self.assertLess(area, 0, "an outer contour runs counter-clockwise")

    def test_corner_points(self):
        for run, names in CORNERS:
            for name in names:
                with self.subTest(glyph=name, run=run[0]):
                    self.assertTrue(any(follows(contour, run) for contour in contours_of(self.font, name)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    FONT_PATH = sys.argv.pop()
    unittest.main(verbosity=2)
