// Assembler and C source text of font glyphs.
#include "font_export.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The glyphs a range holds inside the font.
struct Span {
    int first;
    int end;
};

Span clamp(GlyphRange range) {
    const int first = std::clamp(range.first, 0, kGlyphCount);
    return {first, first + std::clamp(range.count, 0, kGlyphCount - first)};
}

std::string hexByte(std::uint8_t value) {
    return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::string binaryByte(std::uint8_t value) {
    std::string digits;
    for (int bit = 7; bit >= 0; --bit) {
        digits += ((value >> bit) & 1) != 0 ? '1' : '0';
    }
    return digits;
}

// "glyph N", and " 'c'" for a printable character.
std::string glyphLabel(int index) {
    std::string label = "glyph " + std::to_string(index);
    if (index >= 32 && index <= 126) {
        label += " '";
        label += static_cast<char>(index);
        label += '\'';
    }
    return label;
}

}  // namespace

std::string asmSource(const FontBuffer& font, GlyphRange range, AsmRadix radix) {
    const Span span = clamp(range);
    std::string text;
    for (int index = span.first; index < span.end; ++index) {
        text += "\tDEFB\t";
        const char* separator = "";
        for (const std::uint8_t row : glyph(font, index)) {
            text += separator;
            text += radix == AsmRadix::Binary ? "%" + binaryByte(row) : "$" + hexByte(row);
            separator = ",";
        }
        text += "\t; " + glyphLabel(index) + "\n";
    }
    return text;
}

std::string cSource(const FontBuffer& font, GlyphRange range, const std::string& name) {
    const Span span = clamp(range);
    std::string text = "const unsigned char " + name + "[] = {\n";
    for (int index = span.first; index < span.end; ++index) {
        text += "    ";
        const char* separator = "";
        for (const std::uint8_t row : glyph(font, index)) {
            text += separator + ("0x" + hexByte(row));
            separator = ", ";
        }
        // A block comment: a line comment ending in a backslash would swallow the next line.
        text += ",  /* " + glyphLabel(index) + " */\n";
    }
    text += "};\n";
    return text;
}

}  // namespace morvane
