// The font editor's four built-in character sets, read-only glyph tables, and loading one into the font.
#pragma once

#include <cstdint>
#include <span>

#include "glyph_buffer.h"

namespace morvane {

// The tables the "Charset" submenu offers. Vga is the code page 437 font, VgaCp866 the Cyrillic
// code page 866 font.
enum class Charset { ZxSpectrum, Atari, Vga, VgaCp866 };

// The table's bytes in the font buffer's layout: 2048 bytes (all 256 glyphs), or 1024 for Atari
// (glyphs 0-127 only). The data lives for the whole run.
[[nodiscard]] std::span<const std::uint8_t> charsetTable(Charset which);

// Copies the table over the buffer from byte 0, whatever glyph the cursor is on; glyphs beyond
// the table's size keep their rows and the cursor keeps its index. Cannot fail.
void loadCharset(FontBuffer& font, Charset which);

}  // namespace morvane
