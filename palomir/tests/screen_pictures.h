// The picture a screen dump shows, and random screens that a picture of them converts back to, for
// the tests of pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "difference_scan.h"

namespace palomir::testing {

// The levels of a colour's components: normal, any of the three, and bright.
inline constexpr std::array<std::uint32_t, 3> kNormalLevels = {0xC0, 0xCD, 0xD7};
inline constexpr std::uint32_t kBrightLevel = 0xFF;

// 0xRRGGBB of ZX colour `number` (4 * green + 2 * red + blue) at that level.
inline std::uint32_t rgbOf(int number, std::uint32_t level) {
    return ((number & 2) != 0 ? level << 16 : 0) | ((number & 4) != 0 ? level << 8 : 0) |
           ((number & 1) != 0 ? level : 0);
}

// The offsets of the 192 pixel lines, reached by stepping down from the top the way Z80 code does.
inline const std::array<std::uint16_t, 192>& lineOffsets() {
    static const std::array<std::uint16_t, 192> offsets = [] {
        std::array<std::uint16_t, 192> lines{};
        for (std::size_t y = 1; y < lines.size(); ++y) {
            lines[y] = nextLineOffset(lines[y - 1]);
        }
        return lines;
    }();
    return offsets;
}

// What pixel (x, y) of the screen shows: its colour number, plus 8 when bright (black is black).
inline int shownColour(const ScreenDump& screen, int x, int y) {
    const std::uint8_t attribute = screen[kAttributeOffset + static_cast<std::size_t>(y / 8 * 32 + x / 8)];
    const std::uint8_t bits =
        screen[lineOffsets()[static_cast<std::size_t>(y)] + static_cast<std::size_t>(x / 8)];
    const bool ink = ((bits >> (7 - x % 8)) & 1) != 0;
    const int number = ink ? attribute & 7 : (attribute >> 3) & 7;
    return number != 0 && (attribute & 0x40) != 0 ? number + 8 : number;
}

// The screen's picture, 256 x 192 values 0xRRGGBB line by line; each pixel of a normal colour at one
// of the normal levels picked at random.
inline std::vector<std::uint32_t> pictureOf(const ScreenDump& screen, std::mt19937& random) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(256 * 192);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int colour = shownColour(screen, x, y);
            pixels.push_back(colour >= 8 ? rgbOf(colour - 8, kBrightLevel)
                                         : rgbOf(colour, kNormalLevels[random() % kNormalLevels.size()]));
        }
    }
    return pixels;
}

// A random screen that its own picture converts back to: each cell of one colour (as paper, ink 0,
// no set bit) or of two, the ink's number lower than the paper's and both shown; bright only with
// a colour other than black; no flash.
inline ScreenDump randomConvertibleScreen(std::mt19937& random) {
    ScreenDump screen{};
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            int ink = static_cast<int>(random() % 8);
            int paper = static_cast<int>(random() % 8);
            std::array<std::uint8_t, 8> bits{};
            if (ink == paper || random() % 4 == 0) {
                ink = 0;  // one colour: the paper's
            } else {
                if (ink > paper) {
                    std::swap(ink, paper);
                }
                for (auto& line : bits) {
                    line = static_cast<std::uint8_t>(random());
                }
                // Both colours shown: a line of paper and another of ink.
                const std::size_t paperLine = random() % 8;
                bits[paperLine] = 0x00;
                bits[(paperLine + 1 + random() % 7) % 8] = 0xFF;
            }
            const bool bright = paper != 0 && random() % 2 == 0;
            screen[kAttributeOffset + static_cast<std::size_t>(row * 32 + column)] =
                static_cast<std::uint8_t>((bright ? 0x40 : 0) | paper << 3 | ink);
            for (int line = 0; line < 8; ++line) {
                screen[lineOffsets()[static_cast<std::size_t>(row * 8 + line)] +
                       static_cast<std::size_t>(column)] = bits[static_cast<std::size_t>(line)];
            }
        }
    }
    return screen;
}

}  // namespace palomir::testing
