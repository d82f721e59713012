// The font being edited: 256 glyphs of 8x8 pixels in 2048 bytes, the cursor glyph and every editing command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvane {

inline constexpr std::size_t kFontBytes = 2048;
inline constexpr int kGlyphCount = 256;
inline constexpr int kGlyphRows = 8;
// Glyphs are shown and navigated as a 16 x 16 grid in index order.
inline constexpr int kGridColumns = 16;

// Glyph g is bytes 8*g .. 8*g+7, one byte per pixel row with the top row first;
// bit 7 (0x80) of a row is the leftmost pixel. Font files and the built-in tables use the same layout.
struct FontBuffer {
    std::array<std::uint8_t, kFontBytes> bytes{};
    int cursor = 0;
};

enum class DragMode { Copy, Swap };

enum class Direction { Up, Down, Left, Right };

// deleteGlyph cannot remove the last glyph: nothing follows it to move down.
enum class DeleteResult { Done, RefusedAtLastGlyph };

using GlyphRows = std::array<std::uint8_t, kGlyphRows>;

// Reading. Indices outside 0..255 (glyph) or 0..7 (column, row) give a blank glyph / clear pixel.
[[nodiscard]] GlyphRows glyph(const FontBuffer& font, int index);
[[nodiscard]] bool pixel(const FontBuffer& font, int index, int column, int row);

// Cursor. An index outside 0..255 is ignored.
void selectGlyph(FontBuffer& font, int index);
// Moves one step on the 16 x 16 grid; stops at the grid's edges, never wraps.
void moveCursor(FontBuffer& font, Direction direction);

// Commands on the cursor glyph.
void clearGlyph(FontBuffer& font);
void invertGlyph(FontBuffer& font);
void reverseGlyph(FontBuffer& font);  // mirror left to right
void scrollLeft(FontBuffer& font);    // every row rotated, column 0 wraps to column 7
void scrollRight(FontBuffer& font);
void scrollUp(FontBuffer& font);  // rows rotated, row 0 wraps to row 7
void scrollDown(FontBuffer& font);
void togglePixel(FontBuffer& font, int column, int row);  // positions outside 0..7 are ignored

// Commands that shift the glyphs after the cursor.
void insertGlyph(FontBuffer& font);  // glyphs k..254 move up one place, glyph 255 is lost, glyph k blank
// Glyphs k+1..255 move down one place, glyph 255 stays.
[[nodiscard]] DeleteResult deleteGlyph(FontBuffer& font);

void clearAll(FontBuffer& font);  // every byte 0, cursor kept

// Copy gives the target the source's rows; Swap exchanges the two. Indices outside 0..255 are ignored.
void dragGlyph(FontBuffer& font, int source, int target, DragMode mode);

}  // namespace morvane
