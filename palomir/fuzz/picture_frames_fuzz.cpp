// Feeds convertFrame frames made from the input: each cell one or two ZX colours of one brightness
// at random levels and alphas, then a few pixels overwritten (any value, another palette colour, or
// only the alpha), or a frame of another size. Checks the outcome against a plain model of the rule
// written here: a frame the model finds valid converts, and the screen shows every pixel in the
// picture's colour with the ink the lower number, one-colour cells as paper with ink 0 and no set
// bit, bright exactly with a bright colour and no flash; an invalid one is refused for the first bad
// cell in reading order, with the model's reason and colours, and the screen is left as it was.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "difference_scan.h"
#include "picture_frames.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using palomir::FrameColour;
using palomir::FrameOutcome;
using palomir::ScreenDump;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr std::array<std::uint32_t, 4> kLevels = {0xC0, 0xCD, 0xD7, 0xFF};  // the last is bright

[[noreturn]] void fail(const char* what, int column = -1, int row = -1) {
    std::fprintf(stderr, "picture_frames: %s (cell %d, %d)\n", what, column, row);
    __builtin_trap();
}

std::uint32_t paletteRgb(int number, std::uint32_t level) {
    return ((number & 2) != 0 ? level << 16 : 0) | ((number & 4) != 0 ? level << 8 : 0) |
           ((number & 1) != 0 ? level : 0);
}

// The model's reading of a pixel, alpha ignored: red, green and blue each 0 or one common level.
FrameColour modelColour(std::uint32_t pixel) {
    const std::uint32_t red = (pixel >> 16) & 0xFF;
    const std::uint32_t green = (pixel >> 8) & 0xFF;
    const std::uint32_t blue = pixel & 0xFF;
    const std::uint32_t level = std::max({red, green, blue});
    const bool levelsAgree =
        (red == 0 || red == level) && (green == 0 || green == level) && (blue == 0 || blue == level);
    const bool known = level == 0 || std::find(kLevels.begin(), kLevels.end(), level) != kLevels.end();
    if (!levelsAgree || !known) {
        return {false, 0, false, pixel & 0xFFFFFF};
    }
    return {true, (green != 0 ? 4 : 0) + (red != 0 ? 2 : 0) + (blue != 0 ? 1 : 0), level == 0xFF, 0};
}

struct ModelCell {
    FrameOutcome outcome = FrameOutcome::Converted;
    std::vector<FrameColour> colours;  // in the order met
};

ModelCell modelCell(const std::vector<std::uint32_t>& pixels, int column, int row) {
    ModelCell cell;
    bool outside = false;
    for (int y = row * 8; y < row * 8 + 8; ++y) {
        for (int x = column * 8; x < column * 8 + 8; ++x) {
            const FrameColour colour = modelColour(pixels[static_cast<std::size_t>(y * kWidth + x)]);
            outside = outside || !colour.inPalette;
            if (std::find(cell.colours.begin(), cell.colours.end(), colour) == cell.colours.end()) {
                cell.colours.push_back(colour);
            }
        }
    }
    int bright = 0;
    int normal = 0;
    for (const FrameColour& colour : cell.colours) {
        if (colour.inPalette && colour.number != 0) {
            ++(colour.bright ? bright : normal);
        }
    }
    if (outside) {
        cell.outcome = FrameOutcome::OutsidePalette;
    } else if (cell.colours.size() > 2) {
        cell.outcome = FrameOutcome::TooManyColours;
    } else if (bright > 0 && normal > 0) {
        cell.outcome = FrameOutcome::MixedBrightness;
    }
    return cell;
}

// The screen's byte of pixel line y, column c, as the layout describes it: a third of 64 lines
// takes 2048 bytes, the lines of a character row lie 256 apart, the rows of a third 32.
std::size_t bitmapOffset(int y, int column) {
    return static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * (y / 8 % 8) + column);
}

// A small generator for a cell's pixels, seeded from the input.
std::uint32_t nextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void checkConverted(const std::vector<std::uint32_t>& pixels, const std::vector<ModelCell>& cells,
                    const ScreenDump& screen) {
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            const ModelCell& cell = cells[static_cast<std::size_t>(row * 32 + column)];
            const std::uint8_t attribute = screen[6144 + static_cast<std::size_t>(row * 32 + column)];
            const int ink = attribute & 7;
            const int paper = (attribute >> 3) & 7;
            const bool anyBright = std::any_of(cell.colours.begin(), cell.colours.end(),
                                               [](const FrameColour& colour) { return colour.bright; });
            if ((attribute & 0x80) != 0 || ((attribute & 0x40) != 0) != anyBright) {
                fail("flash set, or bright not as the colours are", column, row);
            }
            if (cell.colours.size() == 1 ? ink != 0 || paper != cell.colours[0].number : ink >= paper) {
                fail("ink and paper not as the rule gives them", column, row);
            }
            for (int y = row * 8; y < row * 8 + 8; ++y) {
                const std::uint8_t bits = screen[bitmapOffset(y, column)];
                if (cell.colours.size() == 1 && bits != 0) {
                    fail("a cell of one colour has set bits", column, row);
                }
                for (int x = column * 8; x < column * 8 + 8; ++x) {
                    const int shown = ((bits >> (7 - x % 8)) & 1) != 0 ? ink : paper;
                    if (shown != modelColour(pixels[static_cast<std::size_t>(y * kWidth + x)]).number) {
                        fail("a pixel shows another colour", column, row);
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    int width = kWidth;
    int height = kHeight;
    if ((flags & 1) != 0) {
        width = input.ConsumeIntegralInRange<int>(1, 320);
        height = input.ConsumeIntegralInRange<int>(1, 320);
    }
    struct Fault {
        int cell;
        int kind;  // 0: the value as it is, 1: the palette colour it names, 2: its alpha only
        int spot;  // the pixel in the cell, 0..63
        std::uint32_t value;
    };
    std::vector<Fault> faults((flags & 2) != 0 ? input.ConsumeIntegralInRange<std::size_t>(1, 8) : 0);
    for (Fault& fault : faults) {
        fault.cell = input.ConsumeIntegralInRange<int>(0, 767);
        fault.kind = input.ConsumeIntegralInRange<int>(0, 2);
        fault.spot = input.ConsumeIntegral<std::uint8_t>() % 64;
        fault.value = input.ConsumeIntegral<std::uint32_t>();
    }
    // Two bytes a cell, black where the input ends: the colours (bits 0-2 and 3-5), bright (bit 6)
    // and one colour only (bit 7); then the seed of its pixels' choices, levels and alphas.
    const std::vector<std::uint8_t> cells = input.ConsumeRemainingBytes<std::uint8_t>();

    palomir::RgbFrame frame{width, height, {}};
    ScreenDump screen;
    screen.fill(0x5A);
    const ScreenDump before = screen;
    if (width != kWidth || height != kHeight) {
        const palomir::FrameConversion result = palomir::convertFrame(frame, screen);
        if (result.outcome != FrameOutcome::WrongSize || result.width != width || result.height != height ||
            screen != before) {
            fail("a frame of another size is not refused with its size");
        }
        return 0;
    }

    std::vector<std::uint32_t>& pixels = frame.pixels;
    pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
    for (int cell = 0; cell < 768; ++cell) {
        const auto at = static_cast<std::size_t>(2 * cell);
        const std::uint8_t colours = at < cells.size() ? cells[at] : 0;
        std::uint32_t state =
            (at + 1 < cells.size() ? cells[at + 1] : 0) * 0x9E3779B1u + static_cast<std::uint32_t>(cell) + 1;
        const int numbers[2] = {colours & 7, (colours & 0x80) != 0 ? colours & 7 : (colours >> 3) & 7};
        const bool bright = (colours & 0x40) != 0;
        for (int spot = 0; spot < 64; ++spot) {
            const std::uint32_t choice = nextRandom(state);
            const std::uint32_t level = bright ? 0xFF : kLevels[(choice >> 1) % 3];
            const int x = cell % 32 * 8 + spot % 8;
            const int y = cell / 32 * 8 + spot / 8;
            pixels[static_cast<std::size_t>(y * kWidth + x)] =
                (choice & 0xFF000000) | paletteRgb(numbers[choice & 1], level);
        }
    }
    for (const Fault& fault : faults) {
        const int x = fault.cell % 32 * 8 + fault.spot % 8;
        const int y = fault.cell / 32 * 8 + fault.spot / 8;
        std::uint32_t& pixel = pixels[static_cast<std::size_t>(y * kWidth + x)];
        switch (fault.kind) {
            case 0:
                pixel = fault.value;
                break;
            case 1:
                pixel = paletteRgb(static_cast<int>(fault.value & 7), kLevels[(fault.value >> 3) % 4]);
                break;
            default:
                pixel = (pixel & 0xFFFFFF) | (fault.value & 0xFF000000);
                break;
        }
    }

    const palomir::FrameConversion result = palomir::convertFrame(frame, screen);
    std::vector<ModelCell> model;
    model.reserve(768);
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 32; ++column) {
            const ModelCell& cell = model.emplace_back(modelCell(pixels, column, row));
            if (cell.outcome == FrameOutcome::Converted) {
                continue;
            }
            if (result.outcome != cell.outcome || result.column != column || result.row != row) {
                std::fprintf(stderr, "outcome %d at cell %d, %d; the model's %d\n",
                             static_cast<int>(result.outcome), result.column, result.row,
                             static_cast<int>(cell.outcome));
                fail("not refused for the first bad cell", column, row);
            }
            if (result.colours != cell.colours) {
                fail("the colours of the refused cell differ from the model's", column, row);
            }
            if (screen != before) {
                fail("a refused frame changed the screen", column, row);
            }
            return 0;
        }
    }
    if (result.outcome != FrameOutcome::Converted) {
        fail("a valid frame is refused", result.column, result.row);
    }
    checkConverted(pixels, model, screen);
    return 0;
}
