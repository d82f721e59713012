// Frames of pictures drawn in ZX colours, turned into the screen dumps that show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "difference_scan.h"

namespace palomir {

// The size of a frame that converts: the screen's 32 x 24 cells of 8 x 8 pixels.
inline constexpr int kFrameWidth = 256;
inline constexpr int kFrameHeight = 192;

// Whether a file is taken as a picture rather than as a screen dump: its name (bytes) ends in
// ".png" or ".gif", in any case.
[[nodiscard]] bool isPictureName(const std::string& path);

// One frame as a decoder gives it.
struct RgbFrame {
    int width = 0;
    int height = 0;
    // width * height pixels, line by line from the top, each 0xRRGGBB; the top byte (a decoder's
    // alpha) is ignored. Not read when the size is not kFrameWidth x kFrameHeight.
    std::vector<std::uint32_t> pixels;
};

// A colour met in a frame: one of the ZX palette or, when its red, green and blue are not each 0
// or one common level of the palette, its value.
struct FrameColour {
    bool inPalette = true;
    int number = 0;         // in the palette: 4 * green + 2 * red + blue, 0 (black) to 7 (white)
    bool bright = false;    // in the palette: the level is 0xFF; black is never bright
    std::uint32_t rgb = 0;  // outside the palette: 0xRRGGBB

    friend bool operator==(const FrameColour&, const FrameColour&) = default;
};

enum class FrameOutcome {
    Converted,
    WrongSize,        // not kFrameWidth x kFrameHeight: width and height give its size
    OutsidePalette,   // a colour of the cell is outside the palette
    TooManyColours,   // the cell holds more than two colours
    MixedBrightness,  // the cell's colours other than black are bright and normal
};

struct FrameConversion {
    FrameOutcome outcome = FrameOutcome::Converted;
    int width = 0;  // the frame's size, as given
    int height = 0;
    int column = 0;  // refused for a colour: the first such cell in reading order, column 0..31
    int row = 0;     // and row 0..23
    // Refused for a colour: every colour of that cell, in the order its pixels are met line by line.
    std::vector<FrameColour> colours;
};

// Turns a frame into the screen dump that shows it. Each pixel must be a colour of the ZX palette:
// each of red, green and blue 0 or one common level, 0xFF for the bright colours or 0xC0, 0xCD or
// 0xD7 for the normal ones (the levels emulators and paint programs use); (0, 0, 0) is black. Each
// 8 x 8 cell may hold at most two colours, its colours other than black all bright or all normal.
// The ink is the lower colour number, the paper the higher, and the ink's pixels are the set bits;
// a cell of one colour has that colour as paper, ink 0 and no set bit. Bright is set when the
// cell's colours other than black are bright; flash never is. Refusals are checked in this order:
// the size, then cell by cell in reading order a colour outside the palette, more than two colours,
// mixed brightness. The screen is written only when the frame is converted.
[[nodiscard]] FrameConversion convertFrame(const RgbFrame& frame, ScreenDump& screen);

}  // namespace palomir
