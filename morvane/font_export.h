// Font glyphs as assembler or C source text, for builds that include a font in a program.
#pragma once

#include <string>

#include "glyph_buffer.h"

namespace morvane {

enum class AsmRadix { Binary, Hex };

// A run of glyphs: `count` glyphs from `first`, cut at glyph 255.
struct GlyphRange {
    int first = 0;
    int count = kGlyphCount;
};

// One "DEFB" line per glyph with its eight rows as "%" binary or "$" hex numbers, then a comment
// "; glyph N 'c'" (the character only for the printable codes 32-126). Assembled, the text gives
// exactly the range's bytes.
[[nodiscard]] std::string asmSource(const FontBuffer& font, GlyphRange range, AsmRadix radix);

// "const unsigned char NAME[] = {", one line of eight "0x.." rows per glyph with a comment
// "/* glyph N 'c' */", then "};". `name` is written as given.
[[nodiscard]] std::string cSource(const FontBuffer& font, GlyphRange range, const std::string& name);

}  // namespace morvane
