// Undo and redo of changes to the font, step by step.
#include "edit_history.h"

#include <algorithm>
#include <utility>

namespace morvane {

bool EditHistory::record(const FontBuffer& before, const FontBuffer& after) {
    if (before.bytes == after.bytes) {
        return false;
    }
    // The bytes differ here, so the forward mismatch stops inside the buffer and gives the index
    // of the first changed byte.
    const std::size_t first = static_cast<std::size_t>(
        std::mismatch(before.bytes.begin(), before.bytes.end(), after.bytes.begin()).first -
        before.bytes.begin());
    // The reverse mismatch counts unchanged bytes at the end: if only byte 100 changed, it counts
    // kFontBytes - 101, so last is 100.
    const std::size_t last =
        kFontBytes - 1 -
        static_cast<std::size_t>(
            std::mismatch(before.bytes.rbegin(), before.bytes.rend(), after.bytes.rbegin()).first -
            before.bytes.rbegin());
    Step step;
    step.start = static_cast<std::uint16_t>(first);
    step.delta.resize(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        // Old XOR new turns either side into the other, so one delta serves both undo and redo.
        step.delta[i - first] = static_cast<std::uint8_t>(before.bytes[i] ^ after.bytes[i]);
    }
    step.cursorBefore = before.cursor;
    step.cursorAfter = after.cursor;
    // Dropping the redoable steps before appending means a new change ends the redo chain.
    steps.resize(done);
    steps.push_back(std::move(step));
    if (steps.size() > kHistorySteps) {
        steps.pop_front();
    }
    done = steps.size();
    return true;
}

void EditHistory::apply(FontBuffer& font, const Step& step) {
    for (std::size_t i = 0; i < step.delta.size(); ++i) {
        font.bytes[step.start + i] ^= step.delta[i];
    }
}

bool EditHistory::undo(FontBuffer& font) {
    if (done == 0) {
        return false;
    }
    --done;
    // After the decrement, steps[done] is the latest done step, and its delta turns the after
    // bytes back into the before bytes.
    apply(font, steps[done]);
    font.cursor = steps[done].cursorBefore;
    return true;
}

bool EditHistory::redo(FontBuffer& font) {
    if (done == steps.size()) {
        return false;
    }
    apply(font, steps[done]);
    font.cursor = steps[done].cursorAfter;
    ++done;
    return true;
}

}  // namespace morvane
