// Runs of glyphs for the clipboard: cutting and pasting them in the font, and their text form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "glyph_buffer.h"

namespace morvane {

// The bytes of glyphs `first` to `last` (in either order, each 0..255).
[[nodiscard]] std::vector<std::uint8_t> glyphRun(const FontBuffer& font, int first, int last);

// Blanks glyphs `first` to `last` (in either order), as Clear does to one glyph; the cursor stays.
void clearGlyphRun(FontBuffer& font, int first, int last);

enum class PasteResult {
    Pasted,
    NoGlyphs,    // empty, or not whole glyphs of 8 bytes
    DoesNotFit,  // runs past glyph 255 from the cursor glyph: nothing changes
};

// Writes whole glyphs over the font from the cursor glyph on; the cursor stays.
[[nodiscard]] PasteResult pasteGlyphs(FontBuffer& font, std::span<const std::uint8_t> bytes);

// The text form: for each glyph its 8 rows as `.` (clear) and `#` (set), top row first, then the
// line "DEFB $3C,$42,..." of its 8 bytes in hexadecimal, each line ending in "\n". `bytes` holds
// whole glyphs.
[[nodiscard]] std::string glyphsAsText(std::span<const std::uint8_t> bytes);

// Reads glyphs back from a text: the text form above, its DEFB lines alone, or its rows of `.`
// and `#` alone, as another program may hold them. Blank lines, blanks around a line and comments
// after `;` are skipped. A DEFB (or DB) line takes numbers 0..255 as $3C, #3C, 0x3C, 3Ch, %00111100
// or decimal; where there are DEFB lines, they give the bytes and the rows are not read. Nothing
// (nullopt) when any other line is found, a number is wrong, or the bytes or rows do not make
// whole glyphs.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> glyphsFromText(std::string_view text);

}  // namespace morvane
