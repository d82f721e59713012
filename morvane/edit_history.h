// Undo and redo of changes to the font: each step keeps the range of bytes it changed and the cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "glyph_buffer.h"

namespace morvane {

// How many steps can be undone; the oldest step is forgotten when a new one would pass it.
inline constexpr std::size_t kHistorySteps = 1000;

// The window hands over the font before and after each command; the commands themselves still
// write the font at once, and the history only remembers how to go back and forth. A step keeps
// the changed range as the exclusive or of its old and new bytes (at most 2048 bytes), which turns
// either side into the other, and the cursor on both sides.
class EditHistory {
public:
    // Records the change from `before` to `after` and forgets the steps that could be redone.
    // Nothing is recorded when the bytes are equal (a cursor move is no change). Whether recorded.
    bool record(const FontBuffer& before, const FontBuffer& after);

    // Takes the font back to before the latest step, cursor included. False when there is none.
    bool undo(FontBuffer& font);
    // Does the step undone last again, cursor included. False when there is none.
    bool redo(FontBuffer& font);

    [[nodiscard]] std::size_t undoCount() const { return done; }
    [[nodiscard]] std::size_t redoCount() const { return steps.size() - done; }

private:
    struct Step {
        std::uint16_t start = 0;          // first changed byte
        std::vector<std::uint8_t> delta;  // old ^ new over the changed range
        int cursorBefore = 0;
        int cursorAfter = 0;
    };
    static void apply(FontBuffer& font, const Step& step);

    std::deque<Step> steps;
    std::size_t done = 0;  // steps[0 .. done) are done; the rest can be redone
};

}  // namespace morvane
