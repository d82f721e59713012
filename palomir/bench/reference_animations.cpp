// The reference set of animations: a font of block letters, text, sprites, bars and a dissolve.
#include "reference_animations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

namespace palomir {

namespace {

// The set's letters: 5 columns by 7 rows, '#' an ink pixel, rows separated by '|'. In the 8x8 cell
// the top pixel line and the right three columns stay blank, so that letters and lines keep apart.
struct GlyphRow {
    char character;
    std::string_view rows;
};
constexpr std::array<GlyphRow, 30> kGlyphs = {{
    {' ', ".....|.....|.....|.....|.....|.....|....."}, {'.', ".....|.....|.....|.....|.....|.##..|.##.."},
    {',', ".....|.....|.....|.....|.##..|..#..|.#..."}, {'!', "..#..|..#..|..#..|..#..|..#..|.....|..#.."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"}, {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".####|#....|#....|#....|#....|#....|.####"}, {'D', "####.|#...#|#...#|#...#|#...#|#...#|####."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"}, {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".####|#....|#....|#.###|#...#|#...#|.####"}, {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', "#####|..#..|..#..|..#..|..#..|..#..|#####"}, {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"}, {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"}, {'N', "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."}, {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"}, {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".####|#....|#....|.###.|....#|....#|####."}, {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."}, {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#"}, {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."}, {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
}};

using Glyph = std::array<std::uint8_t, 8>;  // pixel lines, the leftmost pixel in bit 7

Glyph glyphOf(char character) {
    Glyph glyph{};
    for (const GlyphRow& row : kGlyphs) {
        if (row.character != character) {
            continue;
        }
        for (std::size_t line = 0; line < 7; ++line) {
            for (std::size_t column = 0; column < 5; ++column) {
                if (row.rows[line * 6 + column] == '#') {
                    glyph[line + 1] |= static_cast<std::uint8_t>(0x40 >> column);
                }
            }
        }
    }
    return glyph;
}

// Offset in the screen of byte `column` of pixel line y (0..191), in the ZX's interleaved layout.
std::size_t pixelOffset(int y, int column) {
    return static_cast<std::size_t>((y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2 | column);
}

std::size_t attributeOffset(int row, int column) {
    return kAttributeOffset + static_cast<std::size_t>(row) * kBytesPerLine +
           static_cast<std::size_t>(column);
}

constexpr std::uint8_t kBlackOnWhite = 0x38;  // paper 7, ink 0
constexpr std::uint8_t kWhiteOnBlack = 0x07;  // paper 0, ink 7

ScreenDump blankScreen(std::uint8_t attribute) {
    ScreenDump screen{};
    std::fill(screen.begin() + kAttributeOffset, screen.end(), attribute);
    return screen;
}

// The words text is made of, and the generator that picks them: std::mt19937's sequence is the same
// everywhere; values are taken with % alone (a standard distribution may differ between libraries).
constexpr std::array<std::string_view, 24> kWords = {
    "THE",   "SCREEN", "FRAME", "BYTES", "ROUTINE", "EACH",    "NEXT",   "PAIR",
    "STORE", "CODE",   "FAST",  "LINE",  "TEXT",    "SPRITE",  "COLOUR", "BARS",
    "PIXEL", "AND",    "OF",    "WITH",  "MOVES",   "SCROLLS", "ZX",     "LOOP",
};

std::uint32_t pick(std::mt19937& random, std::uint32_t count) {
    return static_cast<std::uint32_t>(random()) % count;
}

// Text of `length` characters: words and a full stop now and then, each followed by a space.
std::string wordsOfLength(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        text += kWords[pick(random, kWords.size())];
        if (pick(random, 6) == 0) {
            text += pick(random, 2) == 0 ? '.' : ',';
        }
        text += ' ';
    }
    text.resize(length);
    return text;
}

// A page of text as pixel lines: `rows` character rows of 32 characters.
using TextLines = std::vector<std::array<std::uint8_t, kBytesPerLine>>;

TextLines textPage(std::mt19937& random, int rows) {
    const std::string text = wordsOfLength(random, static_cast<std::size_t>(rows) * kBytesPerLine);
    TextLines lines(static_cast<std::size_t>(rows) * 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph glyph = glyphOf(text[i]);
        for (std::size_t line = 0; line < 8; ++line) {
            lines[i / kBytesPerLine * 8 + line][i % kBytesPerLine] = glyph[line];
        }
    }
    return lines;
}

// Pixel lines `first`.. of the text into the whole bitmap.
void drawTextLines(const TextLines& lines, std::size_t first, ScreenDump& screen) {
    for (int y = 0; y < static_cast<int>(kPixelLines); ++y) {
        for (int column = 0; column < static_cast<int>(kBytesPerLine); ++column) {
            screen[pixelOffset(y, column)] =
                lines[first + static_cast<std::size_t>(y)][static_cast<std::size_t>(column)];
        }
    }
}

// The sprite: a ball with a ring cut out of it, 16x16, the leftmost pixel in bit 15.
using SpriteLines = std::array<std::uint16_t, 16>;

SpriteLines ballSprite() {
    SpriteLines lines{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15;
            const int dy = 2 * y - 15;
            const int distance = dx * dx + dy * dy;  // four times the square of the distance from the centre
            if (distance <= 225 && (distance < 64 || distance > 120)) {
                lines[static_cast<std::size_t>(y)] |= static_cast<std::uint16_t>(0x8000 >> x);
            }
        }
    }
    return lines;
}

// The sprite at pixel (x, y), 0 <= x <= 240, 0 <= y <= 176: the background is cleared under the whole
// ball (its ring included) and the ball's pixels are set.
void drawSprite(const SpriteLines& sprite, int x, int y, ScreenDump& screen) {
    for (int row = 0; row < 16; ++row) {
        const std::uint16_t pixels = sprite[static_cast<std::size_t>(row)];
        // Rows of a round shape are one run of pixels: the mask fills it from its first to its last pixel.
        std::uint16_t mask = 0;
        if (pixels != 0) {
            const int first = std::countl_zero(pixels);
            const int last = 15 - std::countr_zero(pixels);
            mask = static_cast<std::uint16_t>((0xFFFFu >> first) & (0xFFFFu << (15 - last)));
        }
        const std::uint32_t shiftedPixels = static_cast<std::uint32_t>(pixels) << (8 - x % 8);
        const std::uint32_t shiftedMask = static_cast<std::uint32_t>(mask) << (8 - x % 8);
        for (int b = 0; b < 3 && x / 8 + b < static_cast<int>(kBytesPerLine); ++b) {
            std::uint8_t& byte = screen[pixelOffset(y + row, x / 8 + b)];
            const auto maskByte = static_cast<std::uint8_t>(shiftedMask >> (16 - 8 * b));
            const auto pixelByte = static_cast<std::uint8_t>(shiftedPixels >> (16 - 8 * b));
            byte = static_cast<std::uint8_t>((byte & ~maskByte) | pixelByte);
        }
    }
}

// A position that moves by `step` a frame from `start` and bounces between 0 and `limit`.
int bounce(int start, int step, int frame, int limit) {
    const int period = 2 * limit;
    int p = (start + step * frame) % period;
    if (p < 0) {
        p += period;
    }
    return p <= limit ? p : period - p;
}

std::vector<ScreenDump> oneSprite(std::size_t frames) {
    const SpriteLines sprite = ballSprite();
    std::vector<ScreenDump> out;
    for (int f = 0; f < static_cast<int>(frames); ++f) {
        ScreenDump screen = blankScreen(kBlackOnWhite);
        drawSprite(sprite, bounce(20, 5, f, 240), bounce(30, 3, f, 176), screen);
        out.push_back(screen);
    }
    return out;
}

std::vector<ScreenDump> fourSprites(std::size_t frames, std::mt19937& random) {
    const SpriteLines sprite = ballSprite();
    ScreenDump backdrop = blankScreen(kBlackOnWhite);
    drawTextLines(textPage(random, 24), 0, backdrop);
    struct Motion {
        int x, y, dx, dy;
    };
    constexpr std::array<Motion, 4> kMotions = {{
        {0, 0, 3, 2},       // down and right
        {200, 40, -2, 3},   // down and left
        {100, 150, 4, -1},  // up and right, flat
        {60, 90, -1, -4},   // up and left, steep
    }};
    std::vector<ScreenDump> out;
    for (int f = 0; f < static_cast<int>(frames); ++f) {
        ScreenDump screen = backdrop;
        for (const Motion& m : kMotions) {
            drawSprite(sprite, bounce(m.x, m.dx, f, 240), bounce(m.y, m.dy, f, 176), screen);
        }
        out.push_back(screen);
    }
    return out;
}

// A line of text scrolling left two pixels a frame at pixel line `top`, each glyph line drawn `height`
// times (1: 8 pixel lines, 2: 16).
std::vector<ScreenDump> scroller(std::size_t frames, int top, int height, std::mt19937& random) {
    const std::string text = wordsOfLength(random, 64);
    const std::size_t textPixels = text.size() * 8;
    const auto pixelAt = [&](std::size_t x, std::size_t line) {
        const Glyph glyph = glyphOf(text[(x / 8) % text.size()]);
        return (glyph[line] >> (7 - x % 8)) & 1;
    };
    std::vector<ScreenDump> out;
    for (std::size_t f = 0; f < frames; ++f) {
        ScreenDump screen = blankScreen(kBlackOnWhite);
        for (std::size_t line = 0; line < 8; ++line) {
            for (std::size_t column = 0; column < kBytesPerLine; ++column) {
                std::uint8_t byte = 0;
                for (std::size_t bit = 0; bit < 8; ++bit) {
                    const std::size_t x = (2 * f + column * 8 + bit) % textPixels;
                    byte = static_cast<std::uint8_t>(byte << 1 | pixelAt(x, line));
                }
                for (int copy = 0; copy < height; ++copy) {
                    const int y = top + static_cast<int>(line) * height + copy;
                    screen[pixelOffset(y, static_cast<int>(column))] = byte;
                }
            }
        }
        out.push_back(screen);
    }
    return out;
}

// A page of text moving up a pixel line a frame; new text comes in at the bottom.
std::vector<ScreenDump> pageScroll(std::size_t frames, std::mt19937& random) {
    const TextLines lines = textPage(random, 24 + static_cast<int>((frames + 7) / 8));
    std::vector<ScreenDump> out;
    for (std::size_t f = 0; f < frames; ++f) {
        ScreenDump screen = blankScreen(kBlackOnWhite);
        drawTextLines(lines, f, screen);
        out.push_back(screen);
    }
    return out;
}

// Three bars of colour, four attribute rows each (dark, bright, bright, dark paper), moving up and down
// over a page of white text on black at their own speeds; the bitmap stays as it is.
std::vector<ScreenDump> attributeBars(std::size_t frames, std::mt19937& random) {
    ScreenDump backdrop = blankScreen(kWhiteOnBlack);
    drawTextLines(textPage(random, 24), 0, backdrop);
    struct Bar {
        std::uint8_t paper;  // colour 0..7
        int start, step;
    };
    constexpr std::array<Bar, 3> kBars = {{
        {2, 0, 1},    // red, slow
        {4, 20, -2},  // green, up first
        {1, 8, 3},    // blue, fast
    }};
    std::vector<ScreenDump> out;
    for (int f = 0; f < static_cast<int>(frames); ++f) {
        ScreenDump screen = backdrop;
        for (const Bar& bar : kBars) {
            const int top = bounce(bar.start, bar.step, f, 20);
            for (int r = 0; r < 4; ++r) {
                const bool bright = r == 1 || r == 2;
                const auto attribute = static_cast<std::uint8_t>((bright ? 0x40 : 0) | bar.paper << 3 | 7);
                for (int column = 0; column < static_cast<int>(kBytesPerLine); ++column) {
                    screen[attributeOffset(top + r, column)] = attribute;
                }
            }
        }
        out.push_back(screen);
    }
    return out;
}

// Every pixel of a blank screen set in one pseudo-random order, an equal share each frame: the last
// frame is all ink, and the loop starts again from the first share.
std::vector<ScreenDump> dissolve(std::size_t frames, std::mt19937& random) {
    std::vector<std::uint32_t> order(kBitmapBytes * 8);
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {  // Fisher-Yates, with the portable pick
        std::swap(order[i], order[pick(random, static_cast<std::uint32_t>(i + 1))]);
    }
    std::vector<ScreenDump> out;
    ScreenDump screen = blankScreen(kBlackOnWhite);
    std::size_t set = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t until = order.size() * (f + 1) / frames;
        for (; set < until; ++set) {
            const std::uint32_t pixel = order[set];
            screen[pixel / 8] |= static_cast<std::uint8_t>(0x80 >> (pixel % 8));
        }
        out.push_back(screen);
    }
    return out;
}

}  // namespace

std::vector<ReferenceAnimation> referenceAnimations() {
    std::mt19937 random(20240611);
    std::vector<ReferenceAnimation> set;
    set.push_back({"one sprite", oneSprite(kReferenceFrames[0])});
    set.push_back({"four sprites on text", fourSprites(kReferenceFrames[1], random)});
    set.push_back({"8-line scroller", scroller(kReferenceFrames[2], 160, 1, random)});
    set.push_back({"16-line scroller", scroller(kReferenceFrames[3], 88, 2, random)});
    set.push_back({"page scrolling up", pageScroll(kReferenceFrames[4], random)});
    set.push_back({"attribute bars", attributeBars(kReferenceFrames[5], random)});
    set.push_back({"dissolve", dissolve(kReferenceFrames[6], random)});
    return set;
}

}  // namespace palomir
