// Fuzz target: a sequence of editing commands, drags, built-in sets, loads at the cursor, pastes
// (through the text form, and of any text), cuts, undos and redos, every change handed to the edit
// history as the window does. Checks after every step that the history recorded exactly the
// changes, that an undo gives the bytes before its step with the cursor its command started on and
// a redo the bytes after it with the cursor it ended on, against a model that keeps whole copies of
// the font; at the end, that undoing everything gives the first font the history still holds and
// redoing everything the last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "charsets.h"
#include "edit_history.h"
#include "glyph_buffer.h"
#include "glyph_clipboard.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace morvane {
namespace {

[[noreturn]] void fail(const char* what, int step) {
    std::fprintf(stderr, "edit_history: %s (step %d)\n", what, step);
    __builtin_trap();
}

// The model: each change as the whole font before and after it; `done` of them are done.
struct Model {
    struct Change {
        FontBuffer before;
        FontBuffer after;
    };
    std::deque<Change> changes;
    std::size_t done = 0;

    void add(const FontBuffer& before, const FontBuffer& after) {
        changes.resize(done);
        changes.push_back({before, after});
        if (changes.size() > kHistorySteps) {
            changes.pop_front();
        }
        done = changes.size();
    }
};

enum class Op {
    Select,
    Move,
    Clear,
    Invert,
    Reverse,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown,
    Toggle,
    Insert,
    Delete,
    ClearAll,
    Drag,
    Charset,
    Load,
    Paste,
    PasteText,
    Cut,
    Undo,
    Redo,
};
constexpr int kLastOp = static_cast<int>(Op::Redo);
constexpr int kMaxSteps = 1500;  // past the history's 1000 steps

// Bytes from a small generator, so that a step needs two input bytes for up to 2048 of them.
std::vector<std::uint8_t> generated(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed;
    for (std::uint8_t& b : bytes) {
        x = x * 1103515245U + 12345U;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

bool same(const FontBuffer& a, const FontBuffer& b) {
    return a.bytes == b.bytes && a.cursor == b.cursor;
}

// A paste of whole glyphs through the text form, which must read back to them.
void paste(FontBuffer& font, const std::vector<std::uint8_t>& glyphs, int step) {
    const std::optional<std::vector<std::uint8_t>> read = glyphsFromText(glyphsAsText(glyphs));
    if (read != glyphs) {
        fail("the text form did not read back to the glyphs", step);
    }
    const FontBuffer before = font;
    const bool fits = static_cast<std::size_t>(font.cursor) * kGlyphRows + glyphs.size() <= kFontBytes;
    if (pasteGlyphs(font, glyphs) != (fits ? PasteResult::Pasted : PasteResult::DoesNotFit)) {
        fail("paste: wrong outcome", step);
    }
    if (!fits && !same(font, before)) {
        fail("a refused paste changed the font", step);
    }
}

// Any text: read, it is whole glyphs whose text form reads back to them; then pasted.
void pasteText(FuzzedDataProvider& input, FontBuffer& font, int step) {
    const std::string text = input.ConsumeRandomLengthString(800);
    const std::optional<std::vector<std::uint8_t>> read = glyphsFromText(text);
    if (!read) {
        return;
    }
    if (read->empty() || read->size() % kGlyphRows != 0) {
        fail("text read to bytes that are not whole glyphs", step);
    }
    paste(font, *read, step);
}

void edit(Op op, FuzzedDataProvider& input, FontBuffer& font, int step) {
    switch (op) {
        case Op::Select:
            selectGlyph(font, input.ConsumeIntegral<std::uint8_t>());
            break;
        case Op::Move:
            moveCursor(font, static_cast<Direction>(input.ConsumeIntegralInRange<int>(0, 3)));
            break;
        case Op::Clear:
            clearGlyph(font);
            break;
        case Op::Invert:
            invertGlyph(font);
            break;
        case Op::Reverse:
            reverseGlyph(font);
            break;
        case Op::ScrollLeft:
            scrollLeft(font);
            break;
        case Op::ScrollRight:
            scrollRight(font);
            break;
        case Op::ScrollUp:
            scrollUp(font);
            break;
        case Op::ScrollDown:
            scrollDown(font);
            break;
        case Op::Toggle: {
            const int column = input.ConsumeIntegralInRange<int>(0, 7);
            togglePixel(font, column, input.ConsumeIntegralInRange<int>(0, 7));
            break;
        }
        case Op::Insert:
            insertGlyph(font);
            break;
        case Op::Delete:
            static_cast<void>(deleteGlyph(font));
            break;
        case Op::ClearAll:
            clearAll(font);
            break;
        case Op::Drag: {
            const int source = input.ConsumeIntegral<std::uint8_t>();
            const int target = input.ConsumeIntegral<std::uint8_t>();
            dragGlyph(font, source, target, input.ConsumeBool() ? DragMode::Swap : DragMode::Copy);
            break;
        }
        case Op::Charset:
            loadCharset(font, static_cast<Charset>(input.ConsumeIntegralInRange<int>(0, 3)));
            break;
        case Op::Load: {  // a file at the cursor glyph, as the window loads one: only when it fits
            const std::size_t size = input.ConsumeIntegral<std::uint8_t>() * std::size_t{9};
            const std::vector<std::uint8_t> file = generated(size, input.ConsumeIntegral<std::uint8_t>());
            const std::size_t at = static_cast<std::size_t>(font.cursor) * kGlyphRows;
            if (at + size <= kFontBytes) {
                std::copy(file.begin(), file.end(), font.bytes.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        }
        case Op::Paste: {
            const std::size_t glyphs = input.ConsumeIntegral<std::uint8_t>() + std::size_t{1};
            paste(font, generated(glyphs * kGlyphRows, input.ConsumeIntegral<std::uint8_t>()), step);
            break;
        }
        case Op::PasteText:
            pasteText(input, font, step);
            break;
        case Op::Cut: {
            const int end = input.ConsumeIntegral<std::uint8_t>();
            clearGlyphRun(font, font.cursor, end);
            break;
        }
        case Op::Undo:
        case Op::Redo:
            break;
    }
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    FuzzedDataProvider input(data, size);
    FontBuffer font;
    EditHistory history;
    Model model;
    for (int step = 0; step < kMaxSteps && input.remaining_bytes() > 0; ++step) {
        const auto op = static_cast<Op>(input.ConsumeIntegralInRange<int>(0, kLastOp));
        if (op == Op::Undo) {
            if (history.undo(font) != (model.done > 0)) {
                fail("undo: wrong outcome", step);
            }
            if (model.done > 0 && !same(font, model.changes[--model.done].before)) {
                fail("undo: not the font before the step", step);
            }
        } else if (op == Op::Redo) {
            if (history.redo(font) != (model.done < model.changes.size())) {
                fail("redo: wrong outcome", step);
            }
            if (model.done < model.changes.size() && !same(font, model.changes[model.done++].after)) {
                fail("redo: not the font after the step", step);
            }
        } else {
            const FontBuffer before = font;
            edit(op, input, font, step);
            const bool changed = font.bytes != before.bytes;
            if (history.record(before, font) != changed) {
                fail("record: a change missed or no change recorded", step);
            }
            if (changed) {
                model.add(before, font);
            }
        }
        if (history.undoCount() != model.done || history.redoCount() != model.changes.size() - model.done) {
            fail("wrong number of steps to undo or redo", step);
        }
    }
    // Undo all, then redo all. The cursor is the first step's (or the last one's) only when a step
    // was taken: a cursor move after the last undo or redo is no step.
    if (model.changes.empty()) {
        return 0;
    }
    const FontBuffer last = font;
    const bool anyUndone = history.undoCount() > 0;
    while (history.undo(font)) {
    }
    const FontBuffer& first = model.changes.front().before;
    if (font.bytes != first.bytes || (anyUndone && font.cursor != first.cursor)) {
        fail("undo all: not the first font", -1);
    }
    while (history.redo(font)) {
    }
    if (!same(font, model.changes.back().after)) {
        fail("redo all: not the last font", -1);
    }
    if (model.done == model.changes.size() && font.bytes != last.bytes) {
        fail("redo all: not the font the sequence ended on", -1);
    }
    return 0;
}
