// A typed text drawn in the font as a ZX Spectrum screen shows it: 32 characters a line, 24 lines, one ink
// and one paper.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "glyph_buffer.h"

namespace morvane {

inline constexpr int kScreenColumns = 32;
inline constexpr int kScreenLines = 24;
inline constexpr int kMaxPreviewScale = 3;

// The colour numbers of the ZX Spectrum, as INK and PAPER take them.
enum class ZxColour { Black = 0, Blue, Red, Magenta, Green, Cyan, Yellow, White };
inline constexpr int kZxColourCount = 8;

// Like an attribute byte of the screen, one BRIGHT for ink and paper together.
struct ScreenColours {
    ZxColour ink = ZxColour::Black;
    ZxColour paper = ZxColour::White;
    bool bright = false;
};

using Rgb = std::array<std::uint8_t, 3>;

// A colour as the screen shows it: each of its red, green and blue parts at 0xD7, or 0xFF when bright.
[[nodiscard]] Rgb zxRgb(ZxColour colour, bool bright);

// Pixels row by row from the top left, 3 bytes (red, green, blue) each, no padding between rows.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The whole screen, 256 x 192 pixels times `scale` (1 to kMaxPreviewScale; others are taken as the
// nearest), in paper with `text` from the top left. A character picks the glyph of its code; one
// above 255 shows glyph 0x3F '?'. A line ends after 32 characters or at a U+000A, which is not
// drawn (a U+000A right after a full line ends no second line); text past line 24 is not shown.
[[nodiscard]] ScreenImage renderScreen(const std::array<std::uint8_t, kFontBytes>& font,
                                       std::u32string_view text, int scale, ScreenColours colours);

}  // namespace morvane
