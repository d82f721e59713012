// Tests of the built-in character tables and of loading them into the font buffer.
#include "charsets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace morvane {
namespace {

using Rows = std::array<std::uint8_t, 8>;

// The four tables that the loops below walk; a Charset left out of this list is not covered by the
// blank-glyph test.
constexpr std::array kAllCharsets = {Charset::ZxSpectrum, Charset::Atari, Charset::Vga, Charset::VgaCp866};

// Gives SCOPED_TRACE messages the table's name so that a failure says which table it came from;
// "?" is returned only for a value outside the four enumerators.
const char* charsetName(Charset which) {
    switch (which) {
        case Charset::ZxSpectrum:
            return "ZX Spectrum";
        case Charset::Atari:
            return "Atari";
        case Charset::Vga:
            return "code page 437";
        case Charset::VgaCp866:
            return "code page 866";
    }
    return "?";
}

// Read straight from the bytes, so these tests lean on nothing but the buffer layout.
Rows rowsOf(const FontBuffer& font, int glyph) {
    // Glyph g takes bytes g*8 to g*8+7, top row first; glyph 65, for example, is bytes 520 to 527.
    // There is no bounds check, so the glyph must lie inside the buffer.
    Rows rows{};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = font.bytes[static_cast<std::size_t>(glyph) * 8 + row];
    }
    return rows;
}

// A glyph counts as blank only when all eight of its rows are zero.
bool isBlank(const FontBuffer& font, int glyph) {
    return rowsOf(font, glyph) == Rows{};
}

// Every byte holds `value`, so a test can tell the bytes a load wrote from the bytes it left
// alone, and the cursor is set so a test can check that a load keeps it.
FontBuffer filledFont(std::uint8_t value, int cursor) {
    FontBuffer font;
    font.bytes.fill(value);
    font.cursor = cursor;
    return font;
}

// Loads one table into a default-constructed buffer; any bytes past the table's end are whatever a
// new FontBuffer holds.
FontBuffer loaded(Charset which) {
    FontBuffer font;
    loadCharset(font, which);
    return font;
}

// 64-bit FNV-1a, to pin long runs of published data without copying them into the test.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
    // Each byte is XORed into the hash, then the hash is multiplied by the 64-bit FNV prime,
    // wrapping modulo 2^64 as unsigned arithmetic does. A single changed byte changes the result.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

// One expected glyph: a label for failure messages, the table, the glyph's index in that table and
// its eight rows.
struct TellingGlyph {
    const char* what;
    Charset charset;
    int glyph;
    Rows rows;
};

// Rows of each table, top row first: the telling glyphs and ROM rows as published, plus a few
// glyphs of the PC fonts that pin code page positions (box drawing, plus-minus, filled square).
const TellingGlyph kTellingGlyphs[] = {
    {"exclamation mark", Charset::ZxSpectrum, 33, {0x00, 0x10, 0x10, 0x10, 0x10, 0x00, 0x10, 0x00}},
    {"digit 0", Charset::ZxSpectrum, 48, {0x00, 0x3C, 0x46, 0x4A, 0x52, 0x62, 0x3C, 0x00}},
    {"A", Charset::ZxSpectrum, 65, {0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00}},
    {"up arrow", Charset::ZxSpectrum, 94, {0x00, 0x10, 0x38, 0x54, 0x10, 0x10, 0x10, 0x00}},
    {"pound sign", Charset::ZxSpectrum, 96, {0x00, 0x1C, 0x22, 0x78, 0x20, 0x20, 0x7E, 0x00}},
    {"copyright sign", Charset::ZxSpectrum, 127, {0x3C, 0x42, 0x99, 0xA1, 0xA1, 0x99, 0x42, 0x3C}},
    {"top-right quadrant", Charset::ZxSpectrum, 129, {0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00}},
    {"solid block", Charset::ZxSpectrum, 143, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"exclamation mark", Charset::Atari, 1, {0x00, 0x18, 0x18, 0x18, 0x18, 0x00, 0x18, 0x00}},
    {"digit 0", Charset::Atari, 16, {0x00, 0x3C, 0x66, 0x6E, 0x76, 0x66, 0x3C, 0x00}},
    {"A", Charset::Atari, 33, {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x00}},
    {"heart", Charset::Atari, 64, {0x00, 0x36, 0x7F, 0x7F, 0x3E, 0x1C, 0x08, 0x00}},
    {"graphics of code 1", Charset::Atari, 65, {0x18, 0x18, 0x18, 0x1F, 0x1F, 0x18, 0x18, 0x18}},
    {"diamond", Charset::Atari, 96, {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00}},
    {"a", Charset::Atari, 97, {0x00, 0x00, 0x3C, 0x06, 0x3E, 0x66, 0x3E, 0x00}},
    {"spade", Charset::Atari, 123, {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x18, 0x3C, 0x00}},
    {"right triangle", Charset::Atari, 127, {0x10, 0x18, 0x1C, 0x1E, 0x1C, 0x18, 0x10, 0x00}},
    {"hollow square", Charset::Vga, 0, {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF}},
    {"smiling face", Charset::Vga, 1, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x81, 0x7E, 0x00}},
    {"A", Charset::Vga, 65, {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}},
    {"light shade", Charset::Vga, 176, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},
    {"box vertical", Charset::Vga, 179, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
    {"block", Charset::Vga, 219, {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {"triple bar", Charset::Vga, 240, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},
    {"plus-minus", Charset::Vga, 241, {0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x7E, 0x00}},
    {"small dot", Charset::Vga, 255, {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00}},
    {"A", Charset::VgaCp866, 65, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
    {"Cyrillic A", Charset::VgaCp866, 128, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
    {"Cyrillic Ya", Charset::VgaCp866, 159, {0x7E, 0xCC, 0xCC, 0x7C, 0x6C, 0xCC, 0xCE, 0x00}},
    {"Cyrillic a", Charset::VgaCp866, 160, {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00}},
    {"block", Charset::VgaCp866, 219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"Cyrillic er", Charset::VgaCp866, 224, {0x00, 0x00, 0xDC, 0x66, 0x66, 0x7C, 0x60, 0xF0}},
    {"triple bar", Charset::VgaCp866, 240, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},
    {"filled square", Charset::VgaCp866, 254, {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00}},
};

// Each entry loads its table into a fresh buffer, so no earlier entry's load can affect a later
// one.
TEST(Charsets, TellingGlyphsHaveTheirPublishedRows) {
    for (const TellingGlyph& c : kTellingGlyphs) {
        SCOPED_TRACE(std::string(charsetName(c.charset)) + " glyph " + std::to_string(c.glyph) + " (" +
                     c.what + ")");
        EXPECT_EQ(rowsOf(loaded(c.charset), c.glyph), c.rows);
    }
}

// subspan(32 * 8, 96 * 8) skips the first 32 glyphs and hashes only codes 32-127, while the Atari
// hash covers its whole 1024-byte table.
TEST(Charsets, ZxAndAtariGlyphsAreTheMachinesRomDataByteForByte) {
    // Hashes of the 768 bytes the Spectrum ROM holds for codes 32-127 and of the Atari's
    // 1024-byte character set in internal order.
    EXPECT_EQ(fnv1a(charsetTable(Charset::ZxSpectrum).subspan(32 * 8, 96 * 8)), 0x3e01da57e7acc678u);
    EXPECT_EQ(fnv1a(charsetTable(Charset::Atari)), 0x332d26ef2b2ecee8u);
}

TEST(Charsets, PcFontsAreTheirTablesByteForByte) {
    // Hashes of the whole code page 437 and code page 866 tables, taken when their glyphs were
    // checked: one changed pixel anywhere changes them.
    EXPECT_EQ(fnv1a(charsetTable(Charset::Vga)), 0x85ed1fb0fc5b4652u);
    EXPECT_EQ(fnv1a(charsetTable(Charset::VgaCp866)), 0x800b207249a2bc48u);
}

// Glyph 128+n takes its quadrants from the bits of n: bit 0 is top right, bit 1 top left, bit 2
// bottom right and bit 3 bottom left. For n = 5 the top right and bottom right are set, so all
// eight rows are 0x0F.
TEST(Charsets, ZxBlockGraphicsFollowTheQuadrantBits) {
    const FontBuffer font = loaded(Charset::ZxSpectrum);
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE("glyph " + std::to_string(128 + n));
        const bool topRight = (n & 1) != 0;
        const bool topLeft = (n & 2) != 0;
        const bool bottomRight = (n & 4) != 0;
        const bool bottomLeft = (n & 8) != 0;
        // A quadrant is one nibble of a row: the left half is 0xF0 and the right half 0x0F. The
        // four top rows share one byte and the four bottom rows another.
        const auto half = [](bool left, bool right) {
            return static_cast<std::uint8_t>((left ? 0xF0 : 0x00) | (right ? 0x0F : 0x00));
        };
        const std::uint8_t top = half(topLeft, topRight);
        const std::uint8_t bottom = half(bottomLeft, bottomRight);
        EXPECT_EQ(rowsOf(font, 128 + n), (Rows{top, top, top, top, bottom, bottom, bottom, bottom}));
    }
}

// Which glyphs of each table carry no ink at all; every other glyph the table covers must
// show something, so a missing or zeroed glyph in the data is caught.
bool expectedBlank(Charset which, int glyph) {
    // For the Spectrum, the blank glyphs are every glyph up to and including 32, glyph 128 (n = 0
    // in the quadrant test above) and every glyph from 144 on.
    switch (which) {
        case Charset::ZxSpectrum:
            return glyph <= 32 || glyph == 128 || glyph >= 144;
        case Charset::Atari:
            return glyph == 0;
        case Charset::Vga:
            return glyph == 32;
        case Charset::VgaCp866:
            return glyph == 0 || glyph == 32 || glyph == 255;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// The buffer starts as all 0xFF, so a glyph reads blank only if the table itself wrote eight zero
// bytes there. Leftover fill cannot pass as loaded data. Only the glyphs the table covers are
// checked, so for Atari the check stops at glyph 127.
TEST(Charsets, BlankGlyphsAreExactlyTheExpectedOnesEvenOverInk) {
    for (const Charset which : kAllCharsets) {
        FontBuffer font = filledFont(0xFF, 0);
        loadCharset(font, which);
        const int glyphs = static_cast<int>(charsetTable(which).size() / 8);
        for (int g = 0; g < glyphs; ++g) {
            SCOPED_TRACE(std::string(charsetName(which)) + " glyph " + std::to_string(g));
            EXPECT_EQ(isBlank(font, g), expectedBlank(which, g));
        }
    }
}

// Each table must be copied from byte 0, byte for byte, while every byte past its end keeps the
// 0xA5 fill and the cursor stays at 200. The Atari table is 1024 bytes, so bytes from 1024 to
// kFontBytes-1 must still be 0xA5.
TEST(Charsets, LoadCopiesTheTableFromGlyphZeroKeepsTheRestAndTheCursor) {
    struct Case {
        Charset which;
        std::size_t size;
    };
    const Case cases[] = {
        {Charset::ZxSpectrum, 2048}, {Charset::Atari, 1024}, {Charset::Vga, 2048}, {Charset::VgaCp866, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(charsetName(c.which));
        const std::span<const std::uint8_t> table = charsetTable(c.which);
        // The byte loop below relies on this size, so a wrong size ends this case here.
        ASSERT_EQ(table.size(), c.size);

        FontBuffer font = filledFont(0xA5, 200);
        loadCharset(font, c.which);
        EXPECT_EQ(font.cursor, 200);
        for (std::size_t i = 0; i < kFontBytes; ++i) {
            const std::uint8_t expected = i < table.size() ? table[i] : std::uint8_t{0xA5};
            // ASSERT ends the test at the first mismatched byte, so a bad table gives one failure
            // and not one for each byte.
            ASSERT_EQ(font.bytes[i], expected) << "byte " << i;
        }

        // A second load of the same table must leave the bytes and the cursor exactly as the first
        // load did.
        const FontBuffer once = font;
        loadCharset(font, c.which);
        EXPECT_EQ(font.bytes, once.bytes) << "a second load changes nothing";
        EXPECT_EQ(font.cursor, 200);
    }
}

// The Atari table covers only glyphs 0-127. Loaded over the ZX set, it must leave the ZX quadrant
// graphics at 129 and 143 in place, while glyph 33 becomes the Atari A.
TEST(Charsets, AtariLoadLeavesTheZxBlockGraphicsInPlace) {
    FontBuffer font = loaded(Charset::ZxSpectrum);
    font.cursor = 130;
    loadCharset(font, Charset::Atari);
    EXPECT_EQ(rowsOf(font, 33), (Rows{0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x00}));
    EXPECT_EQ(rowsOf(font, 129), (Rows{0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(rowsOf(font, 143), (Rows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(font.cursor, 130);
}

TEST(Charsets, Cp866LettersAreDrawnApartFromTheCp437Font) {
    // Same codes, different hands: the two PC tables must not be one font loaded twice.
    const FontBuffer vga = loaded(Charset::Vga);
    const FontBuffer cyrillic = loaded(Charset::VgaCp866);
    int differing = 0;
    // Across codes 33-126, at least 20 glyphs must differ. Some letters may be drawn alike in both
    // fonts, but one table copied into the other would show no differences at all.
    for (int g = 33; g <= 126; ++g) {
        differing += rowsOf(vga, g) != rowsOf(cyrillic, g) ? 1 : 0;
    }
    EXPECT_GE(differing, 20);
    // Every glyph from 128 to 175 must differ between the two tables.
    for (int g = 128; g <= 175; ++g) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        EXPECT_NE(rowsOf(vga, g), rowsOf(cyrillic, g));  // accented Latin against Cyrillic
    }
}

}  // namespace
}  // namespace morvane
