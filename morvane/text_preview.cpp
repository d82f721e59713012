// Drawing a typed text in the font on a ZX-sized screen.
#include "text_preview.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace morvane {

namespace {

constexpr char32_t kLineEnd = U'\n';
constexpr std::uint8_t kUnknownGlyph = 0x3F;  // '?', for characters the font has no glyph for
constexpr int kCellPixels = 8;

}  // namespace

Rgb zxRgb(ZxColour colour, bool bright) {
    // The colour number is G R B from bit 2 down to bit 0.
    const auto bits = static_cast<unsigned>(colour);
    const std::uint8_t level = bright ? 0xFF : 0xD7;
    return {(bits & 2U) != 0 ? level : std::uint8_t{0}, (bits & 4U) != 0 ? level : std::uint8_t{0},
            (bits & 1U) != 0 ? level : std::uint8_t{0}};
}

ScreenImage renderScreen(const std::array<std::uint8_t, kFontBytes>& font, std::u32string_view text,
                         int scale, ScreenColours colours) {
    scale = std::clamp(scale, 1, kMaxPreviewScale);
    const Rgb ink = zxRgb(colours.ink, colours.bright);
    const Rgb paper = zxRgb(colours.paper, colours.bright);
    ScreenImage image;
    image.width = kScreenColumns * kCellPixels * scale;
    image.height = kScreenLines * kCellPixels * scale;
    const auto stride = static_cast<std::size_t>(image.width) * 3;
    image.rgb.resize(stride * static_cast<std::size_t>(image.height));
    // Paper everywhere: the first pixel row pixel by pixel, then the others as copies of it.
    for (std::size_t at = 0; at < stride; at += 3) {
        std::memcpy(&image.rgb[at], paper.data(), 3);
    }
    for (std::size_t at = stride; at < image.rgb.size(); at += stride) {
        std::memcpy(&image.rgb[at], image.rgb.data(), stride);
    }

    // The 256 possible pixel rows of a glyph at this scale, each drawn once: a cell's row is then a
    // copy of one of them.
    const std::size_t rowBytes = static_cast<std::size_t>(kCellPixels * scale) * 3;
    std::vector<std::uint8_t> rowImages(256 * rowBytes);
    for (std::size_t bits = 0; bits < 256; ++bits) {
        std::uint8_t* out = &rowImages[bits * rowBytes];
        for (int k = 0; k < kCellPixels; ++k) {
            const Rgb& colour = (bits & (0x80U >> k)) != 0 ? ink : paper;
            for (int s = 0; s < scale; ++s) {
                std::memcpy(out, colour.data(), 3);
                out += 3;
            }
        }
    }

    int line = 0;
    int column = 0;
    for (const char32_t character : text) {
        if (character == kLineEnd) {
            ++line;
            column = 0;
            continue;
        }
        if (column == kScreenColumns) {
            ++line;
            column = 0;
        }
        if (line >= kScreenLines) {
            break;
        }
        const std::size_t code = character > 0xFF ? kUnknownGlyph : static_cast<std::size_t>(character);
        const std::uint8_t* rows = &font[code * kGlyphRows];
        const std::size_t left = static_cast<std::size_t>(column) * rowBytes;
        const std::size_t top = static_cast<std::size_t>(line * kCellPixels * scale);
        for (int j = 0; j < kGlyphRows; ++j) {
            const std::uint8_t* from = &rowImages[rows[j] * rowBytes];
            for (int s = 0; s < scale; ++s) {
                const std::size_t y = top + static_cast<std::size_t>(j * scale + s);
                std::memcpy(&image.rgb[y * stride + left], from, rowBytes);
            }
        }
        ++column;
    }
    return image;
}

}  // namespace morvane
