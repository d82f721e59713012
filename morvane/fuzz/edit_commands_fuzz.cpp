// Fuzz target: a sequence of editing commands with their arguments (cursor moves and selections,
// the glyph commands, pixel toggles, insert and delete, clear all, drags, built-in character sets,
// and reads of glyphs and pixels at any index) on a filled font buffer. Checks after every command
// that the buffer and cursor equal those of a plain model that works pixel by pixel, and that
// commands done twice or round the glyph (invert, mirror, eight scrolls, a swap) give it back.
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "charsets.h"
#include "glyph_buffer.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace morvane {
namespace {

[[noreturn]] void fail(const char* what, int step) {
    std::fprintf(stderr, "edit_commands: %s (command %d)\n", what, step);
    __builtin_trap();
}

// The model: the same 2048 bytes and cursor, but every command written as what it does to pixels
// and whole glyphs.
struct Model {
    std::array<std::uint8_t, kFontBytes> bytes{};
    int cursor = 0;

    bool get(int g, int column, int row) const {
        return ((bytes[static_cast<std::size_t>(g * 8 + row)] >> (7 - column)) & 1) != 0;
    }
    void set(int g, int column, int row, bool on) {
        const auto bit = static_cast<std::uint8_t>(1U << (7 - column));
        std::uint8_t& b = bytes[static_cast<std::size_t>(g * 8 + row)];
        b = static_cast<std::uint8_t>(on ? (b | bit) : (b & ~bit));
    }
    using Pixels = std::array<std::array<bool, 8>, 8>;  // [row][column]
    Pixels pixels(int g) const {
        Pixels p{};
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                p[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = get(g, c, r);
            }
        }
        return p;
    }
    void put(int g, const Pixels& p) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                set(g, c, r, p[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            }
        }
    }
    // The cursor glyph's new pixel (c, r) is the old pixel at from(c, r).
    template <typename From>
    void remap(From from) {
        const Pixels old = pixels(cursor);
        Pixels p{};
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                p[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = from(old, c, r);
            }
        }
        put(cursor, p);
    }
    void copyGlyph(int from, int to) {
        for (int r = 0; r < 8; ++r) {
            bytes[static_cast<std::size_t>(to * 8 + r)] = bytes[static_cast<std::size_t>(from * 8 + r)];
        }
    }
    void blankGlyph(int g) {
        for (int r = 0; r < 8; ++r) {
            bytes[static_cast<std::size_t>(g * 8 + r)] = 0;
        }
    }
};

bool at(const Model::Pixels& p, int column, int row) {
    return p[static_cast<std::size_t>((row + 8) % 8)][static_cast<std::size_t>((column + 8) % 8)];
}

bool onGrid(int g) {
    return g >= 0 && g <= 255;
}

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
    Read,
    RoundTrip,
    Last = RoundTrip,
};

// Commands that, repeated `times` times (or followed by their opposite), leave the buffer as it was.
struct RoundTrip {
    void (*first)(FontBuffer&);
    void (*then)(FontBuffer&);
    int times;  // of the pair
};
constexpr RoundTrip kRoundTrips[] = {
    {invertGlyph, invertGlyph, 1}, {reverseGlyph, reverseGlyph, 1}, {scrollLeft, scrollLeft, 4},
    {scrollRight, scrollRight, 4}, {scrollUp, scrollUp, 4},         {scrollDown, scrollDown, 4},
    {scrollLeft, scrollRight, 1},  {scrollUp, scrollDown, 1},
};

constexpr int kMaxCommands = 400;

// A blank font or one filled from a seed, and any cursor glyph; the model starts the same.
FontBuffer startFont(FuzzedDataProvider& input, Model& model) {
    FontBuffer font;
    if (input.ConsumeBool()) {
        std::uint32_t x = input.ConsumeIntegral<std::uint32_t>();
        for (std::size_t i = 0; i < kFontBytes; ++i) {
            x = x * 1103515245U + 12345U;
            font.bytes[i] = static_cast<std::uint8_t>(x >> 16);
        }
    }
    font.cursor = input.ConsumeIntegralInRange<int>(0, 255);
    model.bytes = font.bytes;
    model.cursor = font.cursor;
    return font;
}

void select(FuzzedDataProvider& input, FontBuffer& font, Model& model) {
    const int index = input.ConsumeIntegralInRange<int>(-2, 257);
    selectGlyph(font, index);
    if (onGrid(index)) {
        model.cursor = index;
    }
}

void move(FuzzedDataProvider& input, FontBuffer& font, Model& model) {
    const int d = input.ConsumeIntegralInRange<int>(0, 3);
    moveCursor(font, static_cast<Direction>(d));
    // Grid row and column; a step off the grid leaves the cursor where it is.
    int row = model.cursor / 16;
    int column = model.cursor % 16;
    const int rowStep[] = {-1, 1, 0, 0};  // Up, Down, Left, Right
    const int columnStep[] = {0, 0, -1, 1};
    row += rowStep[d];
    column += columnStep[d];
    if (row >= 0 && row < 16 && column >= 0 && column < 16) {
        model.cursor = row * 16 + column;
    }
}

void toggle(FuzzedDataProvider& input, FontBuffer& font, Model& model) {
    const int column = input.ConsumeIntegralInRange<int>(-2, 9);
    const int row = input.ConsumeIntegralInRange<int>(-2, 9);
    togglePixel(font, column, row);
    if (column >= 0 && column < 8 && row >= 0 && row < 8) {
        model.set(model.cursor, column, row, !model.get(model.cursor, column, row));
    }
}

void insert(FontBuffer& font, Model& model) {
    insertGlyph(font);
    for (int g = 255; g > model.cursor; --g) {
        model.copyGlyph(g - 1, g);
    }
    model.blankGlyph(model.cursor);
}

void remove(FontBuffer& font, Model& model, int step) {
    const int k = model.cursor;
    const DeleteResult result = deleteGlyph(font);
    if (result != (k == 255 ? DeleteResult::RefusedAtLastGlyph : DeleteResult::Done)) {
        fail("delete: wrong outcome", step);
    }
    for (int g = k; g < 255; ++g) {
        model.copyGlyph(g + 1, g);
    }
}

void drag(FuzzedDataProvider& input, FontBuffer& font, Model& model) {
    const int source = input.ConsumeIntegralInRange<int>(-2, 257);
    const int target = input.ConsumeIntegralInRange<int>(-2, 257);
    const bool swap = input.ConsumeBool();
    dragGlyph(font, source, target, swap ? DragMode::Swap : DragMode::Copy);
    if (onGrid(source) && onGrid(target)) {
        const Model::Pixels from = model.pixels(source);
        const Model::Pixels to = model.pixels(target);
        model.put(target, from);
        if (swap) {
            model.put(source, to);
        }
    }
}

void charset(FuzzedDataProvider& input, FontBuffer& font, Model& model, int step) {
    const auto which = static_cast<Charset>(input.ConsumeIntegralInRange<int>(0, 3));
    loadCharset(font, which);
    // Tables start at byte 0: 2048 bytes, or 1024 for Atari (glyphs 0-127 only).
    const std::span<const std::uint8_t> table = charsetTable(which);
    if (table.size() != (which == Charset::Atari ? kFontBytes / 2 : kFontBytes)) {
        fail("charset: wrong table size", step);
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        model.bytes[i] = table[i];
    }
}

// Reads a glyph and a pixel anywhere, on the grid or off it.
void read(FuzzedDataProvider& input, const FontBuffer& font, const Model& model, int step) {
    const int index = input.ConsumeIntegralInRange<int>(-2, 257);
    const int column = input.ConsumeIntegralInRange<int>(-2, 9);
    const int row = input.ConsumeIntegralInRange<int>(-2, 9);
    const GlyphRows rows = glyph(font, index);
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t want = onGrid(index) ? model.bytes[static_cast<std::size_t>(index * 8 + r)] : 0;
        if (rows[static_cast<std::size_t>(r)] != want) {
            fail("glyph: wrong rows", step);
        }
    }
    const bool inside = onGrid(index) && column >= 0 && column < 8 && row >= 0 && row < 8;
    if (pixel(font, index, column, row) != (inside && model.get(index, column, row))) {
        fail("pixel: wrong value", step);
    }
}

void roundTrip(FuzzedDataProvider& input, FontBuffer& font, int step) {
    const RoundTrip& trip =
        kRoundTrips[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kRoundTrips) - 1)];
    const FontBuffer before = font;
    for (int i = 0; i < trip.times; ++i) {
        trip.first(font);
        trip.then(font);
    }
    if (font.bytes != before.bytes || font.cursor != before.cursor) {
        fail("a round trip did not give the glyph back", step);
    }
}

// One command on the font and the same on the model.
void runCommand(Op op, FuzzedDataProvider& input, FontBuffer& font, Model& model, int step) {
    const int k = model.cursor;
    switch (op) {
        case Op::Select:
            select(input, font, model);
            break;
        case Op::Move:
            move(input, font, model);
            break;
        case Op::Clear:
            clearGlyph(font);
            model.blankGlyph(k);
            break;
        case Op::Invert:
            invertGlyph(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return !at(p, c, r); });
            break;
        case Op::Reverse:
            reverseGlyph(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return at(p, 7 - c, r); });
            break;
        case Op::ScrollLeft:  // column 0 comes round to column 7
            scrollLeft(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return at(p, c + 1, r); });
            break;
        case Op::ScrollRight:
            scrollRight(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return at(p, c - 1, r); });
            break;
        case Op::ScrollUp:  // row 0 comes round to row 7
            scrollUp(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return at(p, c, r + 1); });
            break;
        case Op::ScrollDown:
            scrollDown(font);
            model.remap([](const Model::Pixels& p, int c, int r) { return at(p, c, r - 1); });
            break;
        case Op::Toggle:
            toggle(input, font, model);
            break;
        case Op::Insert:
            insert(font, model);
            break;
        case Op::Delete:
            remove(font, model, step);
            break;
        case Op::ClearAll:
            clearAll(font);
            model.bytes.fill(0);
            break;
        case Op::Drag:
            drag(input, font, model);
            break;
        case Op::Charset:
            charset(input, font, model, step);
            break;
        case Op::Read:
            read(input, font, model, step);
            break;
        case Op::RoundTrip:
            roundTrip(input, font, step);
            break;
    }
}

// The buffer and the cursor after command `op`, which began at glyph `k`, equal the model's.
void compareWithModel(const FontBuffer& font, const Model& model, Op op, int k, int step) {
    if (font.cursor != model.cursor) {
        std::fprintf(stderr, "cursor %d, model %d\n", font.cursor, model.cursor);
        fail("the cursor differs from the model", step);
    }
    if (font.bytes != model.bytes) {
        for (std::size_t i = 0; i < kFontBytes; ++i) {
            if (font.bytes[i] != model.bytes[i]) {
                std::fprintf(stderr, "op %d: byte %zu (glyph %zu row %zu) is %u, model %u; cursor %d\n",
                             static_cast<int>(op), i, i / 8, i % 8, font.bytes[i], model.bytes[i], k);
                break;
            }
        }
        fail("the buffer differs from the model", step);
    }
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    FuzzedDataProvider input(data, size);
    Model model;
    FontBuffer font = startFont(input, model);
    for (int step = 0; step < kMaxCommands && input.remaining_bytes() > 0; ++step) {
        const auto op = static_cast<Op>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Op::Last)));
        const int k = model.cursor;
        runCommand(op, input, font, model, step);
        compareWithModel(font, model, op, k, step);
    }
    return 0;
}
