// Tests of the font buffer and its editing commands.
#include "glyph_buffer.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Glyph g holds the byte value g in all eight rows: shifts of whole glyphs are easy to read off.
FontBuffer numberedFont() {
    // Byte i belongs to glyph i / 8, so glyph 200 is eight bytes of 200; the values stay below 256
    // because i / 8 is at most 255.
    FontBuffer font;
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        font.bytes[i] = static_cast<std::uint8_t>(i / 8);
    }
    return font;
}

// Writes the eight rows from byte cursor*8 on in an otherwise blank buffer and puts the cursor
// there; cursor must be in 0..255.
FontBuffer withCursorGlyph(int cursor, GlyphRows rows) {
    FontBuffer font;
    font.cursor = cursor;
    for (std::size_t r = 0; r < 8; ++r) {
        font.bytes[static_cast<std::size_t>(cursor) * 8 + r] = rows[r];
    }
    return font;
}

TEST(FontBuffer, StartsBlankWithCursorAtZero) {
    const FontBuffer font;
    EXPECT_EQ(font.cursor, 0);
    // 2048 bytes are 256 glyphs of eight one-byte rows.
    EXPECT_EQ(font.bytes.size(), 2048U);
    for (std::uint8_t b : font.bytes) {
        ASSERT_EQ(b, 0);
    }
}

// Bit 7 (0x80) of a row byte is column 0 and bit 0 (0x01) is column 7. pixel takes glyph, column
// and row, so pixel(font, 65, 7, 7) reads bit 0 of byte 8*65+7.
TEST(FontBuffer, GlyphAndPixelReadTheDocumentedLayout) {
    FontBuffer font;
    font.bytes[8 * 65 + 0] = 0x80;  // glyph 65, row 0, column 0
    font.bytes[8 * 65 + 7] = 0x01;  // glyph 65, row 7, column 7
    EXPECT_EQ(glyph(font, 65), (GlyphRows{0x80, 0, 0, 0, 0, 0, 0, 0x01}));
    EXPECT_TRUE(pixel(font, 65, 0, 0));
    EXPECT_TRUE(pixel(font, 65, 7, 7));
    EXPECT_FALSE(pixel(font, 65, 1, 0));
    EXPECT_FALSE(pixel(font, 65, 7, 6));
    EXPECT_FALSE(pixel(font, 64, 0, 0));
    // Column 8 lies outside the glyph and glyph 256 outside the font: pixel gives false, and glyph
    // gives an all-zero GlyphRows.
    EXPECT_FALSE(pixel(font, 65, 8, 0));
    EXPECT_EQ(glyph(font, 256), GlyphRows{});
}

struct MoveCase {
    const char* name;
    int from;
    Direction direction;
    int to;
};

class MoveCursor : public ::testing::TestWithParam<MoveCase> {};

// The 256 glyphs form a 16 by 16 grid. Up and Down move by 16 and Left and Right by 1, and a step
// off an edge leaves the cursor unchanged rather than wrapping.
TEST_P(MoveCursor, StepsOnTheGridAndStopsAtItsEdges) {
    FontBuffer font;
    font.cursor = GetParam().from;
    moveCursor(font, GetParam().direction);
    EXPECT_EQ(font.cursor, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveCursor,
                         ::testing::Values(MoveCase{"UpFrom16", 16, Direction::Up, 0},
                                           MoveCase{"UpAtTopRow", 7, Direction::Up, 7},
                                           MoveCase{"UpFrom255", 255, Direction::Up, 239},
                                           MoveCase{"DownFrom0", 0, Direction::Down, 16},
                                           MoveCase{"DownAtBottomRow", 247, Direction::Down, 247},
                                           MoveCase{"DownFrom239", 239, Direction::Down, 255},
                                           MoveCase{"LeftDoesNotWrapToPreviousRow", 16, Direction::Left, 16},
                                           MoveCase{"LeftAt0", 0, Direction::Left, 0},
                                           MoveCase{"LeftFrom17", 17, Direction::Left, 16},
                                           MoveCase{"RightAtEndOfRow", 15, Direction::Right, 15},
                                           MoveCase{"RightFrom14", 14, Direction::Right, 15},
                                           MoveCase{"RightAt255", 255, Direction::Right, 255},
                                           MoveCase{"RightFrom240", 240, Direction::Right, 241}),
                         [](const ::testing::TestParamInfo<MoveCase>& param) {
                             return std::string(param.param.name);
                         });

// Every cell and direction: a step moves by `delta`, except from the cells of the grid's edge on that
// side, written out here, which stay where they are.
struct Step {
    Direction direction;
    int delta;
    std::array<int, 16> edge;
};

// The four edge lists are the grid's top row, bottom row, left column (multiples of 16) and right
// column (multiples of 16 plus 15).
constexpr Step kSteps[] = {
    {Direction::Up, -16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {Direction::Down, 16, {240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}},
    {Direction::Left, -1, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
    {Direction::Right, 1, {15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191, 207, 223, 239, 255}},
};

// Checks all 1024 pairs of cell and direction; the ASSERT ends the test at the first cell that
// moves wrongly.
TEST(MoveCursor, SweepNeverLeavesTheGridOrWraps) {
    for (const Step& step : kSteps) {
        for (int k = 0; k < 256; ++k) {
            FontBuffer font;
            font.cursor = k;
            moveCursor(font, step.direction);
            const bool atEdge = std::find(step.edge.begin(), step.edge.end(), k) != step.edge.end();
            ASSERT_EQ(font.cursor, atEdge ? k : k + step.delta) << "from " << k << " by " << step.delta;
        }
    }
}

// 256 and -1 lie outside 0..255 and must leave the earlier cursor of 200 in place.
TEST(SelectGlyph, SetsTheCursorAndIgnoresIndicesOffTheGrid) {
    FontBuffer font;
    selectGlyph(font, 200);
    EXPECT_EQ(font.cursor, 200);
    selectGlyph(font, 256);
    selectGlyph(font, -1);
    EXPECT_EQ(font.cursor, 200);
}

// Each row of the cursor glyph before and after one command; the neighbours must stay blank.
struct RowCase {
    const char* name;
    // A plain function pointer, so only commands that take nothing but the buffer fit in this
    // table.
    void (*command)(FontBuffer&);
    GlyphRows before;
    GlyphRows after;
};

class GlyphCommand : public ::testing::TestWithParam<RowCase> {};

TEST_P(GlyphCommand, ChangesOnlyTheCursorGlyph) {
    // Glyph 100 sits mid-grid, so glyphs 99 and 101 on either side can be checked for changes
    // leaking out.
    FontBuffer font = withCursorGlyph(100, GetParam().before);
    GetParam().command(font);
    EXPECT_EQ(glyph(font, 100), GetParam().after);
    EXPECT_EQ(glyph(font, 99), GlyphRows{});
    EXPECT_EQ(glyph(font, 101), GlyphRows{});
    EXPECT_EQ(font.cursor, 100);
}

constexpr GlyphRows kDiagonal{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// Worked rows: Invert flips every bit (0x12 to 0xED). Reverse mirrors each row's bits (00010010 to
// 01001000, 0x12 to 0x48). ScrollLeft rotates each row left with bit 7 wrapping into bit 0 (0x81
// to 0x03). ScrollRight rotates right with bit 0 wrapping into bit 7 (0x81 to 0xC0). ScrollUp
// moves row 0 to the bottom, and ScrollDown moves row 7 to the top.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphCommand,
    ::testing::Values(
        RowCase{"Clear", clearGlyph, {0xFF, 0x81, 1, 2, 3, 4, 5, 6}, {}},
        RowCase{"Invert",
                invertGlyph,
                {0x00, 0xFF, 0x0F, 0x81, 0x12, 0x7E, 0x01, 0x80},
                {0xFF, 0x00, 0xF0, 0x7E, 0xED, 0x81, 0xFE, 0x7F}},
        RowCase{"Reverse",
                reverseGlyph,
                {0x12, 0xF0, 0x01, 0x80, 0x81, 0x00, 0xFF, 0x35},
                {0x48, 0x0F, 0x80, 0x01, 0x81, 0x00, 0xFF, 0xAC}},
        RowCase{"ScrollLeft",
                scrollLeft,
                {0x81, 0x80, 0x01, 0x40, 0xFF, 0x00, 0x12, 0xC3},
                {0x03, 0x01, 0x02, 0x80, 0xFF, 0x00, 0x24, 0x87}},
        RowCase{"ScrollRight",
                scrollRight,
                {0x81, 0x80, 0x01, 0x40, 0xFF, 0x00, 0x12, 0xC3},
                {0xC0, 0x40, 0x80, 0x20, 0xFF, 0x00, 0x09, 0xE1}},
        RowCase{"ScrollUp", scrollUp, kDiagonal, {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01}},
        RowCase{"ScrollDown", scrollDown, kDiagonal, {0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40}}),
    [](const ::testing::TestParamInfo<RowCase>& param) { return std::string(param.param.name); });

// Eight scrolls in one direction, and two reverses or two inverts, must give the start back. The
// inner check makes sure no earlier repeat already does, so a command that changes nothing cannot
// pass.
TEST(GlyphCommand, RepeatingACommandGivesTheGlyphBack) {
    struct Repeat {
        void (*command)(FontBuffer&);
        int times;
    };
    const GlyphRows start{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1};
    for (Repeat repeat : {Repeat{scrollLeft, 8}, Repeat{scrollRight, 8}, Repeat{scrollUp, 8},
                          Repeat{scrollDown, 8}, Repeat{reverseGlyph, 2}, Repeat{invertGlyph, 2}}) {
        FontBuffer font = withCursorGlyph(42, start);
        for (int i = 0; i < repeat.times; ++i) {
            repeat.command(font);
            if (i + 1 < repeat.times) {
                ASSERT_NE(glyph(font, 42), start) << "returned early after " << i + 1;
            }
        }
        EXPECT_EQ(glyph(font, 42), start);
    }
}

// Cursor 3 puts the glyph at byte 24, and (column 2, row 4) is bit 5 of byte 28, which is 0x20.
// Toggling the same three pixels a second time must clear them all.
TEST(TogglePixel, FlipsOneBitOfTheCursorGlyph) {
    FontBuffer font;
    font.cursor = 3;
    togglePixel(font, 0, 0);
    EXPECT_EQ(font.bytes[24], 0x80);
    togglePixel(font, 7, 7);
    EXPECT_EQ(font.bytes[31], 0x01);
    togglePixel(font, 2, 4);
    EXPECT_EQ(font.bytes[28], 0x20);
    togglePixel(font, 0, 0);
    togglePixel(font, 7, 7);
    togglePixel(font, 2, 4);
    for (std::uint8_t b : font.bytes) {
        ASSERT_EQ(b, 0);
    }
}

// Columns and rows outside 0..7 must not touch any byte, including those of neighbouring glyphs.
TEST(TogglePixel, IgnoresPositionsOutsideTheGlyph) {
    FontBuffer font;
    for (auto [column, row] : {std::pair{-1, 0}, std::pair{8, 0}, std::pair{0, -1}, std::pair{0, 8}}) {
        togglePixel(font, column, row);
    }
    for (std::uint8_t b : font.bytes) {
        ASSERT_EQ(b, 0);
    }
}

// Deleting removes the cursor glyph by shifting every later glyph down one place. The vacated last
// glyph keeps its old content, so glyphs 254 and 255 both hold 255 afterwards.
TEST(DeleteGlyph, AtZeroMovesEveryGlyphDownAndKeepsTheLast) {
    FontBuffer font = numberedFont();
    EXPECT_EQ(deleteGlyph(font), DeleteResult::Done);
    for (int g = 0; g < 255; ++g) {
        const auto v = static_cast<std::uint8_t>(g + 1);
        ASSERT_EQ(glyph(font, g), (GlyphRows{v, v, v, v, v, v, v, v})) << g;
    }
    EXPECT_EQ(font.bytes[8 * 254], 255);
    EXPECT_EQ(font.bytes[8 * 255], 255);
    EXPECT_EQ(font.bytes[2047], 255);
    EXPECT_EQ(font.cursor, 0);
}

// With the cursor at 100, glyph 99 is unchanged, glyph 100 takes old glyph 101, and glyph 255
// keeps its content.
TEST(DeleteGlyph, InTheMiddleLeavesTheGlyphsBeforeTheCursor) {
    FontBuffer font = numberedFont();
    font.cursor = 100;
    EXPECT_EQ(deleteGlyph(font), DeleteResult::Done);
    EXPECT_EQ(font.bytes[8 * 99 + 7], 99);
    EXPECT_EQ(font.bytes[8 * 100], 101);
    EXPECT_EQ(font.bytes[8 * 254 + 7], 255);
    EXPECT_EQ(font.bytes[8 * 255], 255);
    EXPECT_EQ(font.cursor, 100);
}

TEST(DeleteGlyph, At254CopiesTheLastGlyphDown) {
    FontBuffer font = numberedFont();
    font.cursor = 254;
    EXPECT_EQ(deleteGlyph(font), DeleteResult::Done);
    EXPECT_EQ(glyph(font, 254), (GlyphRows{255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(glyph(font, 255), (GlyphRows{255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(glyph(font, 253), (GlyphRows{253, 253, 253, 253, 253, 253, 253, 253}));
}

// At the last glyph there is nothing to shift down, so the call reports RefusedAtLastGlyph and
// leaves the buffer and cursor untouched.
TEST(DeleteGlyph, IsRefusedAtTheLastGlyphAndChangesNothing) {
    FontBuffer font = numberedFont();
    font.cursor = 255;
    EXPECT_EQ(deleteGlyph(font), DeleteResult::RefusedAtLastGlyph);
    EXPECT_EQ(font.bytes, numberedFont().bytes);
    EXPECT_EQ(font.cursor, 255);
}

// Inserting shifts the cursor glyph and every later glyph up one place, dropping old glyph 255,
// and blanks the cursor glyph.
TEST(InsertGlyph, AtZeroShiftsEveryGlyphUpAndLosesTheLast) {
    FontBuffer font = numberedFont();
    insertGlyph(font);
    EXPECT_EQ(glyph(font, 0), GlyphRows{});
    for (int g = 1; g < 256; ++g) {
        const auto v = static_cast<std::uint8_t>(g - 1);
        ASSERT_EQ(glyph(font, g), (GlyphRows{v, v, v, v, v, v, v, v})) << g;
    }
    EXPECT_EQ(font.cursor, 0);
}

// At 255 there is no room to shift, so only glyph 255 (bytes 2040 to 2047) is cleared.
TEST(InsertGlyph, AtTheLastGlyphOnlyClearsIt) {
    FontBuffer font = numberedFont();
    font.cursor = 255;
    insertGlyph(font);
    FontBuffer expected = numberedFont();
    for (std::size_t i = 2040; i < 2048; ++i) {
        expected.bytes[i] = 0;
    }
    EXPECT_EQ(font.bytes, expected.bytes);
}

// Insert loses old glyph 255 and leaves old 254 in slot 255. Delete shifts it back down to 254 but
// also keeps it at 255, so the last glyph is the only one not restored.
TEST(InsertGlyph, ThenDeleteRestoresAllButTheLastGlyph) {
    for (int k : {0, 1, 128, 254}) {
        FontBuffer font = numberedFont();
        font.cursor = k;
        insertGlyph(font);
        ASSERT_EQ(deleteGlyph(font), DeleteResult::Done);
        for (int g = 0; g < 255; ++g) {
            ASSERT_EQ(glyph(font, g), glyph(numberedFont(), g)) << "cursor " << k << " glyph " << g;
        }
        EXPECT_EQ(glyph(font, 255), glyph(numberedFont(), 254)) << "cursor " << k;
    }
}

TEST(ClearAll, BlanksEverythingAndKeepsTheCursor) {
    FontBuffer font = numberedFont();
    font.cursor = 100;
    clearAll(font);
    EXPECT_EQ(font.bytes, FontBuffer{}.bytes);
    EXPECT_EQ(font.cursor, 100);
}

// Copy writes the source glyph over the target and keeps the source; Swap exchanges the two and
// leaves every other glyph unchanged.
TEST(DragGlyph, CopyAndSwapBetweenTwoGlyphs) {
    FontBuffer font = numberedFont();
    font.cursor = 7;
    dragGlyph(font, 65, 66, DragMode::Copy);
    EXPECT_EQ(glyph(font, 66), glyph(numberedFont(), 65));
    EXPECT_EQ(glyph(font, 65), glyph(numberedFont(), 65));

    // The reassignment resets the cursor to 0, and the final check expects Swap to leave it there.
    font = numberedFont();
    dragGlyph(font, 65, 66, DragMode::Swap);
    EXPECT_EQ(glyph(font, 66), glyph(numberedFont(), 65));
    EXPECT_EQ(glyph(font, 65), glyph(numberedFont(), 66));
    EXPECT_EQ(glyph(font, 67), glyph(numberedFont(), 67));
    EXPECT_EQ(font.cursor, 0);
}

// A glyph dragged onto itself, a target of 256 and a source of -1 are all ignored in both modes.
TEST(DragGlyph, OntoItselfOrOffTheGridChangesNothing) {
    for (DragMode mode : {DragMode::Copy, DragMode::Swap}) {
        FontBuffer font = numberedFont();
        dragGlyph(font, 65, 65, mode);
        dragGlyph(font, 65, 256, mode);
        dragGlyph(font, -1, 3, mode);
        EXPECT_EQ(font.bytes, numberedFont().bytes);
    }
}

}  // namespace
}  // namespace morvane
