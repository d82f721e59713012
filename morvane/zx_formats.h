// The ZX Spectrum's own font formats: the .udg file, BASIC DATA listings, FZX and a .tap that shows the font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "glyph_buffer.h"

namespace morvane {

// The 21 user-defined graphics, "A" to "U", are glyphs 144-164 (their character codes on the ZX).
inline constexpr int kFirstUdg = 144;
inline constexpr int kUdgCount = 21;
inline constexpr std::size_t kUdgBytes = 168;  // 21 glyphs of 8 rows

// The ROM's character set: codes 32-127, 96 glyphs.
inline constexpr int kFirstRomChar = 32;
inline constexpr int kRomCharCount = 96;

// The BASIC listing of the whole character set POKEs it here; the .tap loads the full font here.
inline constexpr std::uint16_t kListingFontAddress = 64000;
inline constexpr std::uint16_t kTapeFontAddress = 63488;

// An empty glyph's width in an FZX font when none is given; the widths an FZX character may have.
inline constexpr int kDefaultSpaceWidth = 4;
inline constexpr int kMinFzxWidth = 1;
inline constexpr int kMaxFzxWidth = 16;

// The .udg file: glyphs 144-164, 168 bytes, rows as in the font.
[[nodiscard]] std::string udgBytes(const FontBuffer& font);

// Puts a .udg file's bytes at glyphs 144-164; nothing else changes. False (and the font unchanged)
// when `bytes` is not exactly 168 bytes long.
[[nodiscard]] bool loadUdgBytes(FontBuffer& font, const std::string& bytes);

enum class ListingKind {
    Udg,      // glyphs 144-164, POKEd from USR "a"
    Charset,  // glyphs 32-127, POKEd at kListingFontAddress, CHARS set to that address - 256
};

// A BASIC program as text: line 10 the loader (FOR/READ/POKE), then from line 100 in steps of 10
// one "DATA" line per glyph with its eight rows in decimal.
[[nodiscard]] std::string basicListing(const FontBuffer& font, ListingKind kind);

// An FZX font of characters 32-255: height 8, tracking 1, no kern. A character is the glyph's inked
// columns (leftmost to rightmost set pixel) and rows (topmost to lowest set row, the blank rows
// above as its shift); an empty glyph is `spaceWidth` (1-16) pixels wide with no rows.
[[nodiscard]] std::string fzxBytes(const FontBuffer& font, int spaceWidth = kDefaultSpaceWidth);

// A .tap: a BASIC loader that starts itself at line 10, then the 2048-byte font as a CODE block at
// kTapeFontAddress. The loader sets CHARS to the font, UDG to its glyph 144, and prints the
// characters 32-164 and a line of text. Empty when libspectrum cannot encode the tape.
[[nodiscard]] std::string tapeBytes(const FontBuffer& font);

}  // namespace morvane
