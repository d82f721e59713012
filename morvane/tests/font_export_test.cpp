// Tests of the assembler and C source text of font glyphs.
#include "font_export.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Glyph 0 holds the rows 0x01..0x08, glyph 65 ('A') 0x18 0x3C 0x66 0x7E 0x66 0x66 0x00 0xFF,
// glyph 255 the rows 0x80 0x40 ... 0x01; every other glyph is blank.
FontBuffer sampleFont() {
    // The default FontBuffer is all zero bytes, which the blank-glyph cases below depend on; glyph
    // g holds bytes g*8 to g*8+7, one byte per row.
    FontBuffer font;
    const std::uint8_t glyph0[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const std::uint8_t glyph65[] = {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x00, 0xFF};
    const std::uint8_t glyph255[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    // One loop writes row r of all three glyphs; glyph 255 starts at byte 2040.
    for (std::size_t row = 0; row < 8; ++row) {
        font.bytes[row] = glyph0[row];
        font.bytes[65 * 8 + row] = glyph65[row];
        font.bytes[255 * 8 + row] = glyph255[row];
    }
    return font;
}

// One row per asmSource call: the glyph range, the number radix and the exact text expected, with
// name becoming the test's suffix.
struct AsmCase {
    const char* name;
    GlyphRange range;
    AsmRadix radix;
    const char* text;
};

// Each range gives a first glyph and a glyph count. A count that runs past glyph 255 is cut there,
// so {255, 4} gives one line, and a count of 0 gives empty text. Hex bytes are written as $XX,
// binary bytes as %bbbbbbbb with the most significant bit first.
const AsmCase kAsmCases[] = {
    {"HexPrintable", {65, 1}, AsmRadix::Hex, "\tDEFB\t$18,$3C,$66,$7E,$66,$66,$00,$FF\t; glyph 65 'A'\n"},
    {"BinaryPrintable",
     {65, 1},
     AsmRadix::Binary,
     "\tDEFB\t%00011000,%00111100,%01100110,%01111110,%01100110,%01100110,%00000000,%11111111"
     "\t; glyph 65 'A'\n"},
    // Control codes and codes from 127 on have no character in the comment.
    {"NoCharacterBelowSpace", {0, 1}, AsmRadix::Hex, "\tDEFB\t$01,$02,$03,$04,$05,$06,$07,$08\t; glyph 0\n"},
    {"NoCharacterForDelete",
     {127, 1},
     AsmRadix::Hex,
     "\tDEFB\t$00,$00,$00,$00,$00,$00,$00,$00\t; glyph 127\n"},
    {"SpaceAndTilde", {126, 1}, AsmRadix::Hex, "\tDEFB\t$00,$00,$00,$00,$00,$00,$00,$00\t; glyph 126 '~'\n"},
    {"SeveralGlyphs",
     {64, 2},
     AsmRadix::Hex,
     "\tDEFB\t$00,$00,$00,$00,$00,$00,$00,$00\t; glyph 64 '@'\n"
     "\tDEFB\t$18,$3C,$66,$7E,$66,$66,$00,$FF\t; glyph 65 'A'\n"},
    {"CutAtGlyph255", {255, 4}, AsmRadix::Hex, "\tDEFB\t$80,$40,$20,$10,$08,$04,$02,$01\t; glyph 255\n"},
    {"EmptyRange", {10, 0}, AsmRadix::Binary, ""},
};

class AsmSource : public ::testing::TestWithParam<AsmCase> {};

TEST_P(AsmSource, GivesOneDefbLinePerGlyph) {
    // The whole string is compared, so the tabs, commas, the "; glyph N 'c'" tail and the final
    // newline must all match.
    EXPECT_EQ(asmSource(sampleFont(), GetParam().range, GetParam().radix), GetParam().text);
}

// The name generator turns each case's name into its test name, so the names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(FontExport, AsmSource, ::testing::ValuesIn(kAsmCases),
                         [](const ::testing::TestParamInfo<AsmCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(FontExport, WholeFontHas256Lines) {
    // A default-constructed GlyphRange covers the whole font, so the text has one line per glyph.
    const std::string text = asmSource(sampleFont(), {}, AsmRadix::Hex);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
    // rfind starting at 0 can only match at position 0, so this checks that the text begins with
    // glyph 0's line.
    EXPECT_EQ(text.rfind("\tDEFB\t$01,$02,", 0), 0U);
}

// Same shape as AsmCase, but an array name for the C declaration takes the place of the radix.
struct CCase {
    const char* name;
    GlyphRange range;
    const char* arrayName;
    const char* text;
};

const CCase kCCases[] = {
    {"SmallRange",
     {64, 2},
     "font",
     "const unsigned char font[] = {\n"
     "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  /* glyph 64 '@' */\n"
     "    0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x00, 0xFF,  /* glyph 65 'A' */\n"
     "};\n"},
    // The comment of '*' and '/' does not end the block comment early.
    {"CommentCharacters",
     {42, 1},
     "zx_font",
     "const unsigned char zx_font[] = {\n"
     "    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  /* glyph 42 '*' */\n"
     "};\n"},
    {"LastGlyph",
     {255, 1},
     "f",
     "const unsigned char f[] = {\n"
     "    0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,  /* glyph 255 */\n"
     "};\n"},
};

class CSource : public ::testing::TestWithParam<CCase> {};

TEST_P(CSource, GivesOneLinePerGlyphInANamedArray) {
    EXPECT_EQ(cSource(sampleFont(), GetParam().range, GetParam().arrayName), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(FontExport, CSource, ::testing::ValuesIn(kCCases),
                         [](const ::testing::TestParamInfo<CCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace morvane
