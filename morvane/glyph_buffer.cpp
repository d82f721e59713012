// Editing commands on the 2048-byte font buffer.
#include "glyph_buffer.h"

#include <algorithm>
#include <cstring>

namespace morvane {

namespace {

bool validGlyph(int index) {
    return index >= 0 && index < kGlyphCount;
}
bool validPosition(int value) {
    return value >= 0 && value < kGlyphRows;
}

std::size_t offsetOf(int index) {
    return static_cast<std::size_t>(index) * kGlyphRows;
}

std::uint8_t* cursorRows(FontBuffer& font) {
    return font.bytes.data() + offsetOf(font.cursor);
}

// Column 0 is the leftmost pixel in bit 7, so column 0 gives 0x80 and column 7 gives 0x01.
std::uint8_t columnMask(int column) {
    return static_cast<std::uint8_t>(0x80U >> column);
}

}  // namespace

GlyphRows glyph(const FontBuffer& font, int index) {
    // Value-initialised to zeros, so an index outside 0..255 returns a blank glyph rather than
    // reading past the buffer.
    GlyphRows rows{};
    if (validGlyph(index)) {
        std::memcpy(rows.data(), font.bytes.data() + offsetOf(index), rows.size());
    }
    return rows;
}

bool pixel(const FontBuffer& font, int index, int column, int row) {
    if (!validGlyph(index) || !validPosition(column) || !validPosition(row)) {
        return false;
    }
    return (font.bytes[offsetOf(index) + static_cast<std::size_t>(row)] & columnMask(column)) != 0;
}

void selectGlyph(FontBuffer& font, int index) {
    if (validGlyph(index)) {
        font.cursor = index;
    }
}

void moveCursor(FontBuffer& font, Direction direction) {
    const int k = font.cursor;
    // Up and Down step by a grid row of 16 glyphs, Left and Right by one. Each case leaves the
    // cursor unchanged at its edge: Up from 5 stays, Down from 240 stays, and Right from 15 stays
    // because 15 % 16 == 15.
    switch (direction) {
        case Direction::Up:
            if (k >= kGridColumns) {
                font.cursor = k - kGridColumns;
            }
            break;
        case Direction::Down:
            if (k < kGlyphCount - kGridColumns) {
                font.cursor = k + kGridColumns;
            }
            break;
        case Direction::Left:
            if (k % kGridColumns != 0) {
                font.cursor = k - 1;
            }
            break;
        case Direction::Right:
            if (k % kGridColumns != kGridColumns - 1) {
                font.cursor = k + 1;
            }
            break;
    }
}

void clearGlyph(FontBuffer& font) {
    std::fill_n(cursorRows(font), kGlyphRows, std::uint8_t{0});
}

void invertGlyph(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    for (int r = 0; r < kGlyphRows; ++r) {
        // 255 minus a byte flips all eight bits, so 0x0F becomes 0xF0.
        rows[r] = static_cast<std::uint8_t>(255 - rows[r]);
    }
}

void reverseGlyph(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    for (int r = 0; r < kGlyphRows; ++r) {
        unsigned t = rows[r];
        unsigned result = 0;
        // Eight times, the row's low bit is shifted into the result's low end, so bit 0 finishes
        // in bit 7: 0x01 becomes 0x80 and 0xC0 becomes 0x03.
        for (int bit = 0; bit < 8; ++bit) {
            result = (result << 1) | (t & 1U);
            t >>= 1;
        }
        rows[r] = static_cast<std::uint8_t>(result);
    }
}

void scrollLeft(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    for (int r = 0; r < kGlyphRows; ++r) {
        const unsigned b = rows[r];
        // Rotate left by one, with bit 7 (column 0) coming back in at bit 0 (column 7): 0x81
        // becomes 0x03.
        rows[r] = static_cast<std::uint8_t>((b << 1) | (b >> 7));
    }
}

void scrollRight(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    for (int r = 0; r < kGlyphRows; ++r) {
        const unsigned b = rows[r];
        // Rotate right by one, with bit 0 coming back in at bit 7: 0x81 becomes 0xC0.
        rows[r] = static_cast<std::uint8_t>((b >> 1) | ((b & 1U) << 7));
    }
}

void scrollUp(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    // Row 1 becomes row 0, and the old row 0 lands in row 7.
    std::rotate(rows, rows + 1, rows + kGlyphRows);
}

void scrollDown(FontBuffer& font) {
    std::uint8_t* rows = cursorRows(font);
    // Row 7 becomes row 0, and every other row moves down one place.
    std::rotate(rows, rows + kGlyphRows - 1, rows + kGlyphRows);
}

void togglePixel(FontBuffer& font, int column, int row) {
    if (!validPosition(column) || !validPosition(row)) {
        return;  // the pointer left the zoom view before the click was handled
    }
    cursorRows(font)[row] ^= columnMask(column);
}

void insertGlyph(FontBuffer& font) {
    const std::size_t start = offsetOf(font.cursor);
    const std::size_t moved = kFontBytes - kGlyphRows - start;  // glyphs k..254; glyph 255 falls off
    // The source and destination overlap by all but one glyph, so memmove is needed rather than
    // memcpy. At cursor 255 the byte count is 0 and only the clear below changes anything.
    std::memmove(font.bytes.data() + start + kGlyphRows, font.bytes.data() + start, moved);
    // The cursor has not moved, so clearing the cursor glyph blanks the place just opened.
    clearGlyph(font);
}

DeleteResult deleteGlyph(FontBuffer& font) {
    // At glyph 255 the buffer is left unchanged and the caller is told so.
    if (font.cursor >= kGlyphCount - 1) {
        return DeleteResult::RefusedAtLastGlyph;
    }
    const std::size_t start = offsetOf(font.cursor);
    const std::size_t moved = kFontBytes - start - kGlyphRows;  // glyphs k+1..255
    // Glyph 255's bytes are copied into glyph 254 and also stay where they were.
    std::memmove(font.bytes.data() + start, font.bytes.data() + start + kGlyphRows, moved);
    return DeleteResult::Done;
}

void clearAll(FontBuffer& font) {
    font.bytes.fill(0);
}

void dragGlyph(FontBuffer& font, int source, int target, DragMode mode) {
    // Out-of-range indices are ignored, and so is dropping a glyph onto itself.
    if (!validGlyph(source) || !validGlyph(target) || source == target) {
        return;
    }
    std::uint8_t* from = font.bytes.data() + offsetOf(source);
    std::uint8_t* to = font.bytes.data() + offsetOf(target);
    if (mode == DragMode::Swap) {
        std::swap_ranges(from, from + kGlyphRows, to);
    } else {
        // Two different glyphs' 8-byte ranges never overlap, so a plain memcpy is enough here.
        std::memcpy(to, from, kGlyphRows);
    }
}

}  // namespace morvane
