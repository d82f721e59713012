// Tests of the undo and redo history of the font.
#include "edit_history.h"

#include <gtest/gtest.h>

#include "glyph_buffer.h"

namespace morvane {
namespace {

// Runs `command` on `font` and hands the change to the history, as the window does.
template <typename Command>
bool run(EditHistory& history, FontBuffer& font, Command command) {
    const FontBuffer before = font;
    command(font);
    return history.record(before, font);
}

TEST(EditHistory, UndoAndRedoWalkTheStepsWithTheirCursors) {
    EditHistory history;
    FontBuffer font;
    font.bytes[2047] = 0x81;
    const FontBuffer start = font;
    selectGlyph(font, 3);
    ASSERT_TRUE(run(history, font, [](FontBuffer& f) { togglePixel(f, 1, 2); }));
    const FontBuffer toggled = font;
    ASSERT_TRUE(run(history, font, [](FontBuffer& f) {
        selectGlyph(f, 0);
        insertGlyph(f);  // every glyph moves: the whole font is one step
    }));
    const FontBuffer inserted = font;
    ASSERT_TRUE(run(history, font, [](FontBuffer& f) { dragGlyph(f, 4, 200, DragMode::Swap); }));
    const FontBuffer swapped = font;
    EXPECT_EQ(history.undoCount(), 3U);

    // Each undo gives the bytes before its step and the cursor the step started on.
    ASSERT_TRUE(history.undo(font));
    EXPECT_EQ(font.bytes, inserted.bytes);
    ASSERT_TRUE(history.undo(font));
    EXPECT_EQ(font.bytes, toggled.bytes);
    EXPECT_EQ(font.cursor, 3);
    ASSERT_TRUE(history.undo(font));
    EXPECT_EQ(font.bytes, start.bytes);
    EXPECT_EQ(font.cursor, 3);
    EXPECT_FALSE(history.undo(font));
    EXPECT_EQ(history.redoCount(), 3U);

    // Each redo gives the bytes after its step and the cursor the step ended on.
    ASSERT_TRUE(history.redo(font));
    EXPECT_EQ(font.bytes, toggled.bytes);
    ASSERT_TRUE(history.redo(font));
    EXPECT_EQ(font.bytes, inserted.bytes);
    EXPECT_EQ(font.cursor, 0);
    ASSERT_TRUE(history.redo(font));
    EXPECT_EQ(font.bytes, swapped.bytes);
    EXPECT_FALSE(history.redo(font));
}

TEST(EditHistory, NoChangeIsNoStepAndANewChangeDropsTheRedoSteps) {
    EditHistory history;
    FontBuffer font;
    EXPECT_FALSE(run(history, font, [](FontBuffer& f) { moveCursor(f, Direction::Right); }));
    EXPECT_FALSE(run(history, font, [](FontBuffer& f) { clearGlyph(f); }));
    EXPECT_EQ(history.undoCount(), 0U);

    ASSERT_TRUE(run(history, font, [](FontBuffer& f) { invertGlyph(f); }));
    EXPECT_FALSE(run(history, font, [](FontBuffer& f) { scrollLeft(f); }));  // a full glyph stays as it is
    ASSERT_TRUE(run(history, font, [](FontBuffer& f) { togglePixel(f, 3, 3); }));
    ASSERT_TRUE(history.undo(font));
    EXPECT_EQ(history.redoCount(), 1U);
    ASSERT_TRUE(run(history, font, [](FontBuffer& f) { togglePixel(f, 0, 0); }));
    EXPECT_EQ(history.redoCount(), 0U);
    EXPECT_FALSE(history.redo(font));
    ASSERT_TRUE(history.undo(font));
    ASSERT_TRUE(history.undo(font));
    EXPECT_EQ(font.bytes, FontBuffer{}.bytes);
}

TEST(EditHistory, KeepsTheLatestThousandSteps) {
    EditHistory history;
    FontBuffer font;
    for (int step = 0; step < 1001; ++step) {
        ASSERT_TRUE(
            run(history, font, [step](FontBuffer& f) { f.bytes[static_cast<std::size_t>(step)] = 1; }));
    }
    EXPECT_EQ(history.undoCount(), 1000U);
    while (history.undo(font)) {
    }
    // The first step is forgotten: byte 0 stays set, the rest are undone.
    FontBuffer first;
    first.bytes[0] = 1;
    EXPECT_EQ(font.bytes, first.bytes);
    EXPECT_EQ(history.redoCount(), 1000U);
}

}  // namespace
}  // namespace morvane
