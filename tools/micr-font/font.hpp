#pragma once

// The MICR font's own tables: its metrics, names and header values, built
// around the glyphs from glyphs.hpp and assembled by sfnt.hpp.

#include "glyphs.hpp"
#include "sfnt.hpp"

#include <span>

namespace pennaloft::micr {

// The ten tables in the order they are stored in the file.
std::vector<Table> micr_font_tables(std::span<const Glyph> glyphs);

Bytes build_micr_font(std::span<const Glyph> glyphs);

}
