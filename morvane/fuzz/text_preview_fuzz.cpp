// Fuzz target: a typed text drawn in a font on the ZX-sized screen, at any scale asked for and in any
// colours. Checks every pixel against a plain model that splits the text at its line ends, cuts each
// line into rows of 32 characters and looks each pixel up in the glyph of its cell.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "text_preview.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace morvane {
namespace {

constexpr std::size_t kMaxTextLength = 1200;  // more than a full screen with its line ends

// The typed text from the bytes: a byte below 0xF8 is that character; 0xF8 to 0xFE and the two
// bytes after them a character from 0x100 on; 0xFF and the byte after it one beyond U+FFFF.
std::u32string textOf(const std::vector<std::uint8_t>& bytes) {
    std::u32string text;
    for (std::size_t at = 0; at < bytes.size() && text.size() < kMaxTextLength; ++at) {
        const std::uint8_t byte = bytes[at];
        const auto next = [&] {
            return ++at < bytes.size() ? bytes[at] : 0U;
        };
        if (byte < 0xF8) {
            text += static_cast<char32_t>(byte);
        } else if (byte < 0xFF) {
            const unsigned high = next();
            text += static_cast<char32_t>(0x100U + (high << 8U) + next());
        } else {
            text += static_cast<char32_t>(0x1F600U + next());
        }
    }
    return text;
}

// The glyph code in each of the 24 x 32 cells, -1 where nothing is drawn.
using Cells = std::array<std::array<int, 32>, 24>;

Cells modelCells(const std::u32string& text) {
    Cells cells;
    for (auto& line : cells) {
        line.fill(-1);
    }
    std::vector<std::u32string> lines(1);
    for (const char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    std::size_t row = 0;
    for (const std::u32string& line : lines) {
        // An empty line takes one row; a line of n characters takes n / 32 rows, rounded up.
        const std::size_t rows = line.empty() ? 1 : (line.size() + 31) / 32;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const std::size_t at = row + k / 32;
            if (at < 24) {
                cells[at][k % 32] = line[k] < 256 ? static_cast<int>(line[k]) : '?';
            }
        }
        row += rows;
    }
    return cells;
}

// The screen's colours: bit 0 of the number is blue, bit 1 red, bit 2 green.
Rgb modelRgb(int colour, bool bright) {
    const std::uint8_t on = bright ? 255 : 215;
    return {(colour & 2) != 0 ? on : std::uint8_t{0}, (colour & 4) != 0 ? on : std::uint8_t{0},
            (colour & 1) != 0 ? on : std::uint8_t{0}};
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    FuzzedDataProvider input(data, size);
    const int askedScale = input.ConsumeIntegralInRange(-1, 5);
    const int ink = input.ConsumeIntegralInRange(0, 7);
    const int paper = input.ConsumeIntegralInRange(0, 7);
    const bool bright = input.ConsumeBool();
    std::array<std::uint8_t, kFontBytes> font{};
    const std::vector<std::uint8_t> fontBytes = input.ConsumeBytes<std::uint8_t>(kFontBytes);
    std::copy(fontBytes.begin(), fontBytes.end(), font.begin());
    const std::u32string text = textOf(input.ConsumeRemainingBytes<std::uint8_t>());

    const ScreenImage image = renderScreen(
        font, text, askedScale, {static_cast<ZxColour>(ink), static_cast<ZxColour>(paper), bright});
    const int scale = std::clamp(askedScale, 1, 3);
    if (image.width != 256 * scale || image.height != 192 * scale ||
        image.rgb.size() != static_cast<std::size_t>(image.width * image.height * 3)) {
        std::fprintf(stderr, "text_preview: image %dx%d of %zu bytes at scale %d\n", image.width,
                     image.height, image.rgb.size(), askedScale);
        __builtin_trap();
    }
    const Cells cells = modelCells(text);
    const Rgb inkRgb = modelRgb(ink, bright);
    const Rgb paperRgb = modelRgb(paper, bright);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int code =
                cells[static_cast<std::size_t>(y / (8 * scale))][static_cast<std::size_t>(x / (8 * scale))];
            const int column = x % (8 * scale) / scale;
            const int row = y % (8 * scale) / scale;
            const bool set =
                code >= 0 && ((font[static_cast<std::size_t>(code * 8 + row)] >> (7 - column)) & 1) != 0;
            const Rgb expected = set ? inkRgb : paperRgb;
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                    static_cast<std::size_t>(x)) *
                                   3;
            if (image.rgb[at] != expected[0] || image.rgb[at + 1] != expected[1] ||
                image.rgb[at + 2] != expected[2]) {
                std::fprintf(
                    stderr,
                    "text_preview: pixel %d,%d is %02X%02X%02X, the model says %02X%02X%02X (scale %d)\n", x,
                    y, image.rgb[at], image.rgb[at + 1], image.rgb[at + 2], expected[0], expected[1],
                    expected[2], askedScale);
                __builtin_trap();
            }
        }
    }
    return 0;
}
