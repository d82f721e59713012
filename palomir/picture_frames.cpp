// Frames of pictures drawn in ZX colours, turned into the screen dumps that show them.
#include "picture_frames.h"

#include <algorithm>
#include <array>

namespace palomir {

namespace {

constexpr int kCellPixels = 8;
constexpr int kColumns = kFrameWidth / kCellPixels;  // 32
constexpr int kRows = kFrameHeight / kCellPixels;    // 24
constexpr std::uint8_t kBrightLevel = 0xFF;
// The levels of the normal colours: every one that emulators and paint programs are known to use.
constexpr std::array<std::uint8_t, 3> kNormalLevels = {0xC0, 0xCD, 0xD7};
constexpr std::uint8_t kBrightBit = 0x40;

FrameColour colourOf(std::uint32_t pixel) {
    const std::uint32_t rgb = pixel & 0xFFFFFF;
    const std::array<std::uint8_t, 3> grb = {static_cast<std::uint8_t>(rgb >> 8),
                                             static_cast<std::uint8_t>(rgb >> 16),
                                             static_cast<std::uint8_t>(rgb)};
    std::uint8_t level = 0;
    int number = 0;
    for (const std::uint8_t component : grb) {
        number *= 2;
        if (component == 0) {
            continue;
        }
        if (level != 0 && component != level) {
            return {false, 0, false, rgb};  // two different levels
        }
        level = component;
        number += 1;
    }
    const bool bright = level == kBrightLevel;
    if (level != 0 && !bright &&
        std::find(kNormalLevels.begin(), kNormalLevels.end(), level) == kNormalLevels.end()) {
        return {false, 0, false, rgb};
    }
    return {true, number, bright, 0};
}

// The offset of the first byte of pixel line y (0..191) in a screen dump: the line's third, its
// line within the character row, then its character row.
std::size_t lineOffset(int y) {
    return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2));
}

// The 64 pixels of a cell, line by line: each the place of its colour in the cell's colours.
using CellPixels = std::array<std::uint8_t, kCellPixels * kCellPixels>;

// The colours of one cell in the order met, which of them each pixel has, and whether the cell can
// be shown.
FrameOutcome readCell(const RgbFrame& frame, int column, int row, std::vector<FrameColour>& colours,
                      CellPixels& pixels) {
    colours.clear();
    bool outside = false;
    auto pixel = pixels.begin();
    // Pictures have runs of one colour: a pixel like the one before it is not looked at again.
    std::uint32_t lastRgb = 0x1000000;  // no pixel's
    std::uint8_t lastPlace = 0;
    for (int y = row * kCellPixels; y < (row + 1) * kCellPixels; ++y) {
        const std::uint32_t* line = frame.pixels.data() + static_cast<std::size_t>(y) * kFrameWidth;
        for (int x = column * kCellPixels; x < (column + 1) * kCellPixels; ++x) {
            if ((line[x] & 0xFFFFFF) != lastRgb) {
                lastRgb = line[x] & 0xFFFFFF;
                const FrameColour colour = colourOf(lastRgb);
                outside = outside || !colour.inPalette;
                const auto known = std::find(colours.begin(), colours.end(), colour);
                lastPlace = static_cast<std::uint8_t>(known - colours.begin());
                if (known == colours.end()) {
                    colours.push_back(colour);
                }
            }
            *pixel++ = lastPlace;
        }
    }
    if (outside) {
        return FrameOutcome::OutsidePalette;
    }
    if (colours.size() > 2) {
        return FrameOutcome::TooManyColours;
    }
    if (colours.size() == 2 && colours[0].number != 0 && colours[1].number != 0 &&
        colours[0].bright != colours[1].bright) {
        return FrameOutcome::MixedBrightness;
    }
    return FrameOutcome::Converted;
}

}  // namespace

bool isPictureName(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == ".png" || extension == ".gif";
}

FrameConversion convertFrame(const RgbFrame& frame, ScreenDump& screen) {
    FrameConversion result;
    result.width = frame.width;
    result.height = frame.height;
    if (frame.width != kFrameWidth || frame.height != kFrameHeight ||
        frame.pixels.size() != static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
        result.outcome = FrameOutcome::WrongSize;
        return result;
    }

    ScreenDump converted{};
    std::vector<FrameColour> colours;
    colours.reserve(kCellPixels * kCellPixels);
    CellPixels pixels{};
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const FrameOutcome outcome = readCell(frame, column, row, colours, pixels);
            if (outcome != FrameOutcome::Converted) {
                result.outcome = outcome;
                result.column = column;
                result.row = row;
                result.colours = colours;
                return result;
            }
            // The ink's place among the cell's colours; none (no set bit) in a cell of one colour.
            const std::size_t inkPlace =
                colours.size() == 2 ? (colours[0].number < colours[1].number ? 0 : 1) : colours.size();
            const int ink = inkPlace < colours.size() ? colours[inkPlace].number : 0;
            const int paper = std::max(colours[0].number, colours.back().number);
            const bool bright = std::any_of(colours.begin(), colours.end(),
                                            [](const FrameColour& colour) { return colour.bright; });
            converted[kAttributeOffset + static_cast<std::size_t>(row) * kBytesPerLine +
                      static_cast<std::size_t>(column)] =
                static_cast<std::uint8_t>((bright ? kBrightBit : 0) | paper << 3 | ink);
            for (int line = 0; line < kCellPixels; ++line) {
                std::uint8_t bits = 0;
                for (int x = 0; x < kCellPixels; ++x) {
                    bits = static_cast<std::uint8_t>(
                        bits << 1 |
                        (pixels[static_cast<std::size_t>(line * kCellPixels + x)] == inkPlace ? 1 : 0));
                }
                converted[lineOffset(row * kCellPixels + line) + static_cast<std::size_t>(column)] = bits;
            }
        }
    }
    screen = converted;
    return result;
}

}  // namespace palomir
