// Tests of runs of glyphs for the clipboard and their text form.
#include "glyph_clipboard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each row is one byte drawn from its high bit on the left, '#' for a set bit and '.' for a clear
// one; the DEFB line repeats the same eight bytes in hex, so ".######." is $7E.
constexpr char kLetterA[] =
    "........\n"
    "..####..\n"
    ".#....#.\n"
    ".#....#.\n"
    ".######.\n"
    ".#....#.\n"
    ".#....#.\n"
    "........\n"
    "DEFB $00,$3C,$42,$42,$7E,$42,$42,$00\n";

// The bytes that kLetterA draws.
const Bytes kA = {0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};

TEST(GlyphClipboard, TextFormIsRowsThenADefbLine) {
    EXPECT_EQ(glyphsAsText(kA), kLetterA);
}

TEST(GlyphClipboard, TextFormsReadBackToTheBytes) {
    Bytes every;
    // Builds 2048 bytes, which is 256 glyphs, with i * 7 + i / 8 kept to its low byte so that
    // nearby bytes differ; for example, i = 9 gives 63 + 1 = 64.
    for (int i = 0; i < 2048; ++i) {
        every.push_back(static_cast<std::uint8_t>(i * 7 + i / 8));
    }
    EXPECT_EQ(glyphsFromText(glyphsAsText(every)), every);

    const Bytes twoGlyphs = {0x00, 0x3C, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00,
                             0xFF, 0x81, 0,    0,    0,    0,    0x81, 0xFF};
    // Every form below must read back to the same two glyphs, an A and a framed box.
    const char* const forms[] = {
        // DEFB lines only, in the forms assemblers write, with comments and blank lines.
        "  defb $00,#3C,0x42,42h ; A\r\n\tDEFB %01111110, 66, 0x42,0\n\n"
        "DB 255,129,0,0\nDB 0,0,$81,$ff\n",
        // Rows only, as another program may draw them.
        "........\n..####..\n.#....#.\n.#....#.\n.######.\n.#....#.\n.#....#.\n........\n"
        "\n########\n#......#\n........\n........\n........\n........\n#......#\n########\n",
        // The DEFB lines give the bytes where both are there, whatever the rows say.
        "########\n........\n........\n........\n........\n........\n........\n........\n"
        "DEFB 0,$3C,$42,$42,$7E,$42,$42,0,255,129,0,0,0,0,129,255\n",
    };
    for (const char* form : forms) {
        EXPECT_EQ(glyphsFromText(form), twoGlyphs) << form;
    }
}

// Each text must give nullopt rather than a partial result.
TEST(GlyphClipboard, TextThatIsNotWholeGlyphsIsRefused) {
    const char* const refused[] = {
        "",
        "\n  \n",
        "hello",
        "DEFB 1,2,3,4,5,6,7",              // not a whole glyph
        "DEFB 1,2,3,4,5,6,7,256",          // out of a byte
        "DEFB 1,2,3,,5,6,7,8",             // an operand missing
        "DEFB $1G,2,3,4,5,6,7,8",          // not a number
        "DEFB",                            // no operands
        "DEFW 1,2,3,4",                    // not bytes
        "label: DEFB 1,2,3,4,5,6,7,8",     // other lines are not taken
        "........\n........\n........\n",  // not 8 rows
        ".........\n........\n........\n........\n........\n........\n........\n........\n",
        "....X...\n........\n........\n........\n........\n........\n........\n........\n",
    };
    for (const char* text : refused) {
        EXPECT_EQ(glyphsFromText(text), std::nullopt) << text;
    }
}

TEST(GlyphClipboard, RunsAreTakenAndClearedInEitherOrder) {
    FontBuffer font;
    // Glyph g holds g in all eight rows, so each run shows which glyphs it covers.
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        font.bytes[i] = static_cast<std::uint8_t>(i / 8);
    }
    font.cursor = 9;
    // A run from a glyph to itself is that single glyph.
    EXPECT_EQ(glyphRun(font, 255, 255), Bytes(8, 255));
    // Ends given high first still take glyphs 2 to 4 inclusive.
    const Bytes run = glyphRun(font, 4, 2);
    EXPECT_EQ(run, (Bytes{2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4}));
    clearGlyphRun(font, 4, 2);
    // Only glyphs 2 to 4 become zero; glyphs 1 and 5 on either side keep their values.
    EXPECT_EQ(glyphRun(font, 1, 5), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5}));
    // Taking and clearing runs leaves the cursor where it was.
    EXPECT_EQ(font.cursor, 9);
}

TEST(GlyphClipboard, PasteWritesAtTheCursorOnlyWhenItFits) {
    FontBuffer font;
    font.cursor = 254;
    const Bytes two(16, 0xAA);
    // Two glyphs at cursor 254 fill glyphs 254 and 255 exactly; glyph 253 before them stays zero.
    EXPECT_EQ(pasteGlyphs(font, two), PasteResult::Pasted);
    EXPECT_EQ(glyphRun(font, 253, 255),
              (Bytes{0,    0,    0,    0,    0,    0,    0,    0,    0xAA, 0xAA, 0xAA, 0xAA,
                     0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(font.cursor, 254);

    font.cursor = 255;
    const FontBuffer before = font;
    // Glyphs 255 and 256 would be needed, one past the end.
    EXPECT_EQ(pasteGlyphs(font, Bytes(16, 0x55)), PasteResult::DoesNotFit);
    // Seven bytes are not a whole glyph, so this counts as no glyphs rather than a glyph that does
    // not fit.
    EXPECT_EQ(pasteGlyphs(font, Bytes(7, 0x55)), PasteResult::NoGlyphs);
    EXPECT_EQ(pasteGlyphs(font, Bytes{}), PasteResult::NoGlyphs);
    // None of the refused pastes changed a byte.
    EXPECT_EQ(font.bytes, before.bytes);
    font.cursor = 0;
    // A whole font pasted at cursor 0 reaches the last byte.
    EXPECT_EQ(pasteGlyphs(font, Bytes(kFontBytes, 0x55)), PasteResult::Pasted);
    EXPECT_EQ(font.bytes[2047], 0x55);
}

}  // namespace
}  // namespace morvane
