// Frames of pictures turned into screens: the rule for cells and colours, its refusals, and random
// frames both ways.
#include "picture_frames.h"

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "screen_pictures.h"

namespace palomir {
namespace {

// A rectangle of one colour painted on the frame, 0xAARRGGBB.
struct Paint {
    int x;
    int y;
    int width;
    int height;
    std::uint32_t argb;
};

struct ConversionCase {
    const char* name;
    std::vector<Paint> paint;  // over a black frame
    FrameOutcome outcome;
    // Converted: offset and value of every byte of the screen that is not zero.
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    // Refused for a colour: the cell and its colours.
    int column = 0;
    int row = 0;
    std::vector<FrameColour> colours;
    int width = 256;
    int height = 192;
};

constexpr FrameColour kBlack{true, 0, false, 0};
constexpr FrameColour kBlue{true, 1, false, 0};
constexpr FrameColour kBrightRed{true, 2, true, 0};
constexpr FrameColour kBrightGreen{true, 4, true, 0};

// The 8 lines of a cell whose first line is at `offset`: lines of a character row lie 256 apart.
std::vector<std::pair<std::size_t, std::uint8_t>> cellLines(std::size_t offset,
                                                            std::vector<std::uint8_t> lines) {
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (lines[line] != 0) {
            bytes.emplace_back(offset + 256 * line, lines[line]);
        }
    }
    return bytes;
}

ConversionCase converted(const char* name, std::vector<Paint> paint,
                         std::vector<std::pair<std::size_t, std::uint8_t>> bytes) {
    return {name, std::move(paint), FrameOutcome::Converted, std::move(bytes), 0, 0, {}, 256, 192};
}

ConversionCase refused(const char* name, std::vector<Paint> paint, FrameOutcome outcome, int column, int row,
                       std::vector<FrameColour> colours) {
    return {name, std::move(paint), outcome, {}, column, row, std::move(colours), 256, 192};
}

std::vector<std::pair<std::size_t, std::uint8_t>> with(
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes, std::size_t offset, std::uint8_t value) {
    bytes.emplace_back(offset, value);
    return bytes;
}

const std::vector<ConversionCase>& conversionCases() {
    static const std::vector<ConversionCase> cases = {
        converted("OneColourIsThePaperWithInkZero", {{0, 0, 8, 8, 0xD7D7D7}}, {{6144, 0x38}}),
        // Red (2) on the left, yellow (6) on the right: red is the ink, set on the left.
        converted("TwoColoursTheLowerNumberIsTheInk", {{0, 0, 4, 8, 0xD70000}, {4, 0, 4, 8, 0xD7D700}},
                  with(cellLines(0, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}), 6144, 0x32)),
        converted("TwoColoursTheOtherWayRound", {{0, 0, 4, 8, 0xD7D700}, {4, 0, 4, 8, 0xD70000}},
                  with(cellLines(0, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}), 6144, 0x32)),
        // Bright cyan (5) on the top line of cell (1, 0), bright blue (1) below: ink 1, paper 5.
        converted("BrightColoursSetBright", {{8, 0, 8, 1, 0x00FFFF}, {8, 1, 8, 7, 0x0000FF}},
                  with(cellLines(1, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 6145, 0x69)),
        // Bright white in the middle of black: black is the ink, bright still set.
        converted("BlackWithABrightColourIsBright", {{2, 2, 4, 4, 0xFFFFFF}},
                  with(cellLines(0, {0xFF, 0xFF, 0xC3, 0xC3, 0xC3, 0xC3, 0xFF, 0xFF}), 6144, 0x78)),
        // Green (4) at 0xC0 and magenta (3) at 0xCD in one cell.
        converted("NormalColoursAtDifferentLevels", {{0, 0, 4, 8, 0x00C000}, {4, 0, 4, 8, 0xCD00CD}},
                  with(cellLines(0, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}), 6144, 0x23)),
        converted("LastCellOfOneBrightColour", {{248, 184, 8, 8, 0x00FF00}}, {{6911, 0x60}}),
        // Cell (3, 9), in the middle third: a line of white across black on its line 2.
        converted("CellInTheMiddleThird", {{24, 74, 8, 1, 0xCDCDCD}},
                  with(cellLines(2083, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 6435, 0x38)),
        converted("AlphaIsIgnored", {{0, 0, 4, 8, 0xFF0000D7}, {4, 0, 4, 8, 0x000000D7}}, {{6144, 0x08}}),
        {"WrongSizeIsRefused", {}, FrameOutcome::WrongSize, {}, 0, 0, {}, 255, 192},
        refused("ThreeColoursAreRefused", {{40, 24, 1, 1, 0xFF0000}, {41, 24, 1, 1, 0x00FF00}},
                FrameOutcome::TooManyColours, 5, 3, {kBrightRed, kBrightGreen, kBlack}),
        refused("BrightAndNormalAreRefused", {{0, 0, 8, 8, 0xFF0000}, {0, 0, 1, 1, 0x0000CD}},
                FrameOutcome::MixedBrightness, 0, 0, {kBlue, kBrightRed}),
        // Grey is no ZX colour; that is the reason given for a cell of three colours too.
        refused("ColourOutsideThePaletteIsRefused", {{9, 0, 1, 1, 0x808080}, {10, 0, 1, 1, 0xFF0000}},
                FrameOutcome::OutsidePalette, 1, 0, {kBlack, {false, 0, false, 0x808080}, kBrightRed}),
        refused("ComponentsAtTwoLevelsAreRefused", {{0, 0, 1, 1, 0xFFD700}}, FrameOutcome::OutsidePalette, 0,
                0, {{false, 0, false, 0xFFD700}, kBlack}),
        // Named without its alpha.
        refused("LevelOutsideThePaletteIsRefused", {{0, 0, 1, 1, 0x800000AA}}, FrameOutcome::OutsidePalette,
                0, 0, {{false, 0, false, 0x0000AA}, kBlack}),
        // Bad cells at (0, 3), (30, 2) and (31, 2): rows come before columns.
        refused("FirstBadCellInReadingOrderIsReported",
                {{0, 24, 1, 1, 0x808080},
                 {240, 16, 1, 1, 0x0000FF},
                 {241, 16, 1, 1, 0xFF0000},
                 {248, 16, 1, 1, 0x808080}},
                FrameOutcome::TooManyColours, 30, 2, {{true, 1, true, 0}, kBrightRed, kBlack}),
    };
    return cases;
}

// gtest names a failed case by this.
void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameConversionCase : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FrameConversionCase, GivesTheScreenOrTheRefusal) {
    const ConversionCase& c = GetParam();
    RgbFrame frame{c.width, c.height,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(c.width * c.height))};
    for (const Paint& paint : c.paint) {
        for (int y = paint.y; y < paint.y + paint.height; ++y) {
            for (int x = paint.x; x < paint.x + paint.width; ++x) {
                frame.pixels[static_cast<std::size_t>(y * c.width + x)] = paint.argb;
            }
        }
    }
    ScreenDump screen;
    screen.fill(0xAA);  // what a refusal must leave
    const FrameConversion result = convertFrame(frame, screen);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.height, c.height);
    if (c.outcome != FrameOutcome::Converted) {
        EXPECT_EQ(result.column, c.column);
        EXPECT_EQ(result.row, c.row);
        EXPECT_EQ(result.colours, c.colours);
        EXPECT_EQ(screen, [] {
            ScreenDump untouched;
            untouched.fill(0xAA);
            return untouched;
        }());
        return;
    }
    ScreenDump expected{};
    for (const auto& [offset, value] : c.bytes) {
        expected[offset] = value;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(screen[i], expected[i]) << "offset " << i;
    }
}

std::string caseName(const ::testing::TestParamInfo<ConversionCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rule, FrameConversionCase, ::testing::ValuesIn(conversionCases()), caseName);

TEST(PictureName, PngAndGifInAnyCaseOnly) {
    for (const char* name : {"a.png", "/x/A.PNG", "frames/walk.GiF", ".png"}) {
        EXPECT_TRUE(isPictureName(name)) << name;
    }
    for (const char* name : {"a.scr", "png", "a.png.scr", "a.jpeg", "pictures.png/a.scr", "agif"}) {
        EXPECT_FALSE(isPictureName(name)) << name;
    }
}

// The picture of a screen that follows the rule (random normal levels) converts back to it, byte
// for byte.
TEST(ConvertFrame, PictureOfARandomScreenConvertsBackToIt) {
    std::mt19937 random(20240521);
    for (int round = 0; round < 20; ++round) {
        const ScreenDump original = testing::randomConvertibleScreen(random);
        const RgbFrame frame{kFrameWidth, kFrameHeight, testing::pictureOf(original, random)};
        ScreenDump converted{};
        ASSERT_EQ(convertFrame(frame, converted).outcome, FrameOutcome::Converted) << "round " << round;
        ASSERT_EQ(converted, original) << "round " << round;
    }
}

// Random pictures that follow the rule, each cell one or two colours of one brightness at random
// levels: the screen shows every pixel in the picture's colour.
TEST(ConvertFrame, ConvertedScreenShowsEveryPixelOfThePicture) {
    std::mt19937 random(77);
    for (int round = 0; round < 20; ++round) {
        std::vector<int> shown(static_cast<std::size_t>(kFrameWidth * kFrameHeight));  // number, + 8 bright
        RgbFrame frame{kFrameWidth, kFrameHeight, std::vector<std::uint32_t>(shown.size())};
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 32; ++column) {
                const bool bright = random() % 2 == 0;
                const int colours[2] = {static_cast<int>(random() % 8), static_cast<int>(random() % 8)};
                const bool mix = random() % 3 != 0;  // false: the first colour only
                for (int y = row * 8; y < row * 8 + 8; ++y) {
                    for (int x = column * 8; x < column * 8 + 8; ++x) {
                        const int number = colours[mix && random() % 2 == 0 ? 1 : 0];
                        const std::uint32_t level =
                            bright ? testing::kBrightLevel : testing::kNormalLevels[random() % 3];
                        const auto at = static_cast<std::size_t>(y * kFrameWidth + x);
                        frame.pixels[at] = testing::rgbOf(number, level);
                        shown[at] = bright && number != 0 ? number + 8 : number;
                    }
                }
            }
        }
        ScreenDump screen{};
        ASSERT_EQ(convertFrame(frame, screen).outcome, FrameOutcome::Converted) << "round " << round;
        for (int y = 0; y < kFrameHeight; ++y) {
            for (int x = 0; x < kFrameWidth; ++x) {
                ASSERT_EQ(testing::shownColour(screen, x, y),
                          shown[static_cast<std::size_t>(y * kFrameWidth + x)])
                    << "round " << round << ", pixel " << x << "," << y;
            }
        }
        for (std::size_t i = kAttributeOffset; i < kScreenBytes; ++i) {
            ASSERT_EQ(screen[i] & 0x80, 0) << "flash at offset " << i;
        }
    }
}

}  // namespace
}  // namespace palomir
