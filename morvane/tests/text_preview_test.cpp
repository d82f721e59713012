// Tests of a typed text drawn in the font on a ZX-sized screen.
#include "text_preview.h"

#include <string>

#include <gtest/gtest.h>

namespace morvane {
namespace {

constexpr Rgb kInkBlack = {0x00, 0x00, 0x00};
constexpr Rgb kPaperWhite = {0xD7, 0xD7, 0xD7};

// Every glyph g holds g in all eight rows, so that a cell's pixels name the glyph it shows; but
// glyph 10 is blank, so that a line end drawn as a glyph does not pass for one.
std::array<std::uint8_t, kFontBytes> numberedFont() {
    std::array<std::uint8_t, kFontBytes> font{};
    for (std::size_t at = 0; at < kFontBytes; ++at) {
        font[at] = at / 8 == 10 ? 0 : static_cast<std::uint8_t>(at / 8);
    }
    return font;
}

Rgb pixelAt(const ScreenImage& image, int x, int y) {
    const auto at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
        3;
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// The screen of a numbered font read back at scale 1 in black on white: each line's glyphs (the
// bits of its top pixel row), blank cells at the ends of lines and blank lines at the end left off.
std::u32string shownText(const ScreenImage& image) {
    std::u32string shown;
    std::u32string pendingLines;
    for (int line = 0; line < kScreenLines; ++line) {
        std::u32string text;
        for (int column = 0; column < kScreenColumns; ++column) {
            char32_t code = 0;
            for (int k = 0; k < 8; ++k) {
                if (pixelAt(image, column * 8 + k, line * 8) == kInkBlack) {
                    code |= 0x80U >> k;
                }
            }
            text += code;
        }
        text.erase(text.find_last_not_of(U'\0') + 1);
        if (line > 0) {
            pendingLines += U'\n';
        }
        if (!text.empty()) {
            shown += pendingLines + text;
            pendingLines.clear();
        }
    }
    return shown;
}

TEST(TextPreview, GlyphPixelsAreInkOnPaper) {
    std::array<std::uint8_t, kFontBytes> font{};
    const std::uint8_t letterA[] = {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x00, 0x81};
    std::copy(std::begin(letterA), std::end(letterA), font.begin() + 65 * 8);
    const ScreenImage image = renderScreen(font, U"A", 1, {});
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 192);
    ASSERT_EQ(image.rgb.size(), 256U * 192U * 3U);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool set = (letterA[y] & (0x80 >> x)) != 0;
            EXPECT_EQ(pixelAt(image, x, y), set ? kInkBlack : kPaperWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(pixelAt(image, 8, 7), kPaperWhite);  // the next cell is blank
    EXPECT_EQ(pixelAt(image, 255, 191), kPaperWhite);
}

struct LayoutCase {
    const char* name;
    std::u32string text;
    std::u32string shown;
};

const LayoutCase kLayoutCases[] = {
    {"LineEnds", U"AB\nC", U"AB\nC"},
    {"EmptyLines", U"\n\nz", U"\n\nz"},
    {"WrapsAfter32", std::u32string(33, U'x'), std::u32string(32, U'x') + U"\nx"},
    {"LineEndAfterAFullLineStartsOneLine", std::u32string(32, U'x') + U"\ny",
     std::u32string(32, U'x') + U"\ny"},
    {"TwoLineEndsAfterAFullLine", std::u32string(32, U'x') + U"\n\ny", std::u32string(32, U'x') + U"\n\ny"},
    {"Latin1CodesPickTheirGlyphs", U"\u00E9\u00FF\u0001", U"\u00E9\u00FF\u0001"},
    {"AboveLatin1IsAQuestionMark", U"a\u0416b\U0001F600", U"a?b?"},
};

class TextPreviewLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextPreviewLayout, PlacesEachCharacter) {
    EXPECT_EQ(shownText(renderScreen(numberedFont(), GetParam().text, 1, {})), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(TextPreview, TextPreviewLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(TextPreview, TextPastLine24IsNotShown) {
    std::u32string text;
    std::u32string shown;
    for (char32_t line = 0; line < 30; ++line) {
        text += U'A' + line;
        text += U'\n';
        if (line < kScreenLines) {
            shown += (line > 0 ? U"\n" : U"") + std::u32string(1, U'A' + line);
        }
    }
    EXPECT_EQ(shownText(renderScreen(numberedFont(), text, 1, {})), shown);
    // A full screen and one character more: the 769th would start line 25.
    const std::u32string full(32 * 24 + 1, U'#');
    std::u32string fullShown;
    for (int line = 0; line < 24; ++line) {
        fullShown += (line > 0 ? U"\n" : U"") + std::u32string(32, U'#');
    }
    EXPECT_EQ(shownText(renderScreen(numberedFont(), full, 1, {})), fullShown);
}

// Each glyph pixel is a scale x scale box; scales outside 1..3 are taken as the nearest.
TEST(TextPreview, ScaleEnlargesEveryPixel) {
    std::array<std::uint8_t, kFontBytes> font{};
    font[1 * 8] = 0x80;  // glyph 1: the top left pixel only
    const struct {
        int asked;
        int scale;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 3}};
    for (const auto& row : cases) {
        const ScreenImage image = renderScreen(font, U"\u0001\u0001", row.asked, {});
        const int s = row.scale;
        ASSERT_EQ(image.width, 256 * s) << row.asked;
        ASSERT_EQ(image.height, 192 * s) << row.asked;
        for (int y = 0; y <= s; ++y) {
            for (int x = 0; x < 8 * s + s + 1; ++x) {
                const bool inFirst = x < s && y < s;
                const bool inSecond = x >= 8 * s && x < 9 * s && y < s;
                EXPECT_EQ(pixelAt(image, x, y), inFirst || inSecond ? kInkBlack : kPaperWhite)
                    << "scale " << row.asked << " at " << x << "," << y;
            }
        }
    }
}

TEST(TextPreview, ZxColours) {
    const struct {
        ZxColour colour;
        bool bright;
        Rgb rgb;
    } cases[] = {
        {ZxColour::Black, false, {0x00, 0x00, 0x00}},   {ZxColour::Black, true, {0x00, 0x00, 0x00}},
        {ZxColour::Blue, false, {0x00, 0x00, 0xD7}},    {ZxColour::Red, true, {0xFF, 0x00, 0x00}},
        {ZxColour::Magenta, false, {0xD7, 0x00, 0xD7}}, {ZxColour::Green, true, {0x00, 0xFF, 0x00}},
        {ZxColour::Cyan, false, {0x00, 0xD7, 0xD7}},    {ZxColour::Yellow, true, {0xFF, 0xFF, 0x00}},
        {ZxColour::White, false, {0xD7, 0xD7, 0xD7}},   {ZxColour::White, true, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(zxRgb(row.colour, row.bright), row.rgb)
            << static_cast<int>(row.colour) << " " << row.bright;
    }

    // Bright yellow ink on bright blue paper, and the same without bright.
    std::array<std::uint8_t, kFontBytes> font{};
    font[1 * 8] = 0x80;
    const ScreenImage bright = renderScreen(font, U"\u0001", 2, {ZxColour::Yellow, ZxColour::Blue, true});
    EXPECT_EQ(pixelAt(bright, 1, 1), (Rgb{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(pixelAt(bright, 2, 0), (Rgb{0x00, 0x00, 0xFF}));
    EXPECT_EQ(pixelAt(bright, 511, 383), (Rgb{0x00, 0x00, 0xFF}));
    const ScreenImage normal = renderScreen(font, U"\u0001", 2, {ZxColour::Yellow, ZxColour::Blue, false});
    EXPECT_EQ(pixelAt(normal, 0, 0), (Rgb{0xD7, 0xD7, 0x00}));
    EXPECT_EQ(pixelAt(normal, 100, 100), (Rgb{0x00, 0x00, 0xD7}));
}

}  // namespace
}  // namespace morvane
