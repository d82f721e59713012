// Runs of glyphs for the clipboard, and their text form of pixel rows and DEFB lines.
#include "glyph_clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace morvane {

namespace {

// byteOf searches only the first `base` entries of this table, so base 2 accepts 0 and 1 and base
// 10 accepts 0 to 9. Input letters are upper-cased before the search.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// A byte range [from, to) of glyphs `first` to `last`, in either order.
struct Range {
    std::size_t from;
    std::size_t to;
};
// Both ends are ordered and clamped, so the run is never empty. (3, 1) gives bytes [8, 32), and
// (300, -5) gives the whole buffer [0, 2048).
Range rangeOf(int first, int last) {
    const int low = std::clamp(std::min(first, last), 0, kGlyphCount - 1);
    const int high = std::clamp(std::max(first, last), 0, kGlyphCount - 1);
    return {static_cast<std::size_t>(low) * kGlyphRows, static_cast<std::size_t>(high + 1) * kGlyphRows};
}

// Everything from the first ';' is dropped, then the surrounding whitespace, so "  DEFB $FF ; x"
// becomes "DEFB $FF".
std::string_view trimmed(std::string_view line) {
    const std::size_t comment = line.find(';');
    if (comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())) != 0) {
        line.remove_prefix(1);
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) {
        line.remove_suffix(1);
    }
    return line;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// A number of 0..255 in one of the assembler forms, or nullopt.
std::optional<std::uint8_t> byteOf(std::string_view word) {
    // The prefixes are tried in order: '$' or '#', then "0x" or "0X" with at least one digit after
    // it, then '%', then a trailing 'h' after a leading digit, as in "0FFh". Anything else is read
    // as decimal.
    int base = 10;
    if (!word.empty() && (word.front() == '$' || word.front() == '#')) {
        base = 16;
        word.remove_prefix(1);
    } else if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    } else if (!word.empty() && word.front() == '%') {
        base = 2;
        word.remove_prefix(1);
    } else if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H') &&
               std::isdigit(static_cast<unsigned char>(word.front())) != 0) {
        base = 16;
        word.remove_suffix(1);
    }
    // A bare prefix such as "$" or "%" leaves no digits, so it is rejected.
    if (word.empty()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : word) {
        const char* digit =
            std::find(kHexDigits, kHexDigits + base, std::toupper(static_cast<unsigned char>(c)));
        if (digit == kHexDigits + base) {
            return std::nullopt;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit - kHexDigits);
        // The check runs after every digit, so the value never grows past a byte: "256" fails at
        // its last digit, while "0FFh" gives 255.
        if (value > 255) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint8_t>(value);
}

// The numbers of a DEFB line's operands, appended to `bytes`; false when one is wrong.
bool readOperands(std::string_view operands, std::vector<std::uint8_t>& bytes) {
    // Operands are split at each comma. An empty operand, as in "$01,,$02" or after a trailing
    // comma, fails in byteOf. Bytes appended before a failure stay in `bytes`, but glyphsFromText
    // then returns nullopt.
    while (true) {
        const std::size_t comma = operands.find(',');
        const std::optional<std::uint8_t> value = byteOf(trimmed(operands.substr(0, comma)));
        if (!value) {
            return false;
        }
        bytes.push_back(*value);
        if (comma == std::string_view::npos) {
            return true;
        }
        operands.remove_prefix(comma + 1);
    }
}

bool isRow(std::string_view line) {
    return line.size() == 8 &&
           std::all_of(line.begin(), line.end(), [](char c) { return c == '.' || c == '#'; });
}

}  // namespace

std::vector<std::uint8_t> glyphRun(const FontBuffer& font, int first, int last) {
    const Range range = rangeOf(first, last);
    return {font.bytes.begin() + static_cast<std::ptrdiff_t>(range.from),
            font.bytes.begin() + static_cast<std::ptrdiff_t>(range.to)};
}

void clearGlyphRun(FontBuffer& font, int first, int last) {
    const Range range = rangeOf(first, last);
    std::fill(font.bytes.begin() + static_cast<std::ptrdiff_t>(range.from),
              font.bytes.begin() + static_cast<std::ptrdiff_t>(range.to), std::uint8_t{0});
}

PasteResult pasteGlyphs(FontBuffer& font, std::span<const std::uint8_t> bytes) {
    // Only whole glyphs paste, so an empty span or one of 12 bytes gives NoGlyphs.
    if (bytes.empty() || bytes.size() % kGlyphRows != 0) {
        return PasteResult::NoGlyphs;
    }
    const std::size_t at = static_cast<std::size_t>(font.cursor) * kGlyphRows;
    // Nothing is written unless the whole run fits from the cursor. At cursor 250 (byte 2000), 7
    // glyphs of 56 bytes exceed the 48 bytes left and are refused.
    if (bytes.size() > kFontBytes - at) {
        return PasteResult::DoesNotFit;
    }
    std::copy(bytes.begin(), bytes.end(), font.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return PasteResult::Pasted;
}

std::string glyphsAsText(std::span<const std::uint8_t> bytes) {
    std::string text;
    // A trailing part of a glyph shorter than 8 bytes is left out.
    for (std::size_t g = 0; g + kGlyphRows <= bytes.size(); g += kGlyphRows) {
        // Each glyph is written twice: eight pixel rows, then one DEFB line of the same bytes in
        // $-hex. For example, row 0x3C gives "..####.." and "$3C".
        std::string defb = "DEFB ";
        for (std::size_t j = 0; j < kGlyphRows; ++j) {
            const std::uint8_t row = bytes[g + j];
            for (unsigned bit = 0x80; bit != 0; bit >>= 1) {
                text += (row & bit) != 0 ? '#' : '.';
            }
            text += '\n';
            defb += j == 0 ? "$" : ",$";
            defb += kHexDigits[row >> 4];
            defb += kHexDigits[row & 0x0F];
        }
        text += defb + '\n';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> glyphsFromText(std::string_view text) {
    std::vector<std::uint8_t> defbBytes;
    std::vector<std::uint8_t> rowBytes;
    bool anyDefb = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A final line without a newline is consumed whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        // Pixel rows are tested first. They contain no blank, so the DEFB test below would reject
        // them.
        if (isRow(line)) {
            std::uint8_t row = 0;
            for (const char c : line) {
                row = static_cast<std::uint8_t>((row << 1) | (c == '#' ? 1 : 0));
            }
            rowBytes.push_back(row);
            continue;
        }
        std::size_t blank = 0;
        while (blank < line.size() && std::isspace(static_cast<unsigned char>(line[blank])) == 0) {
            ++blank;
        }
        const std::string_view word = line.substr(0, blank);
        // A line that is neither a row nor "DEFB" or "DB" (in any case), followed by whitespace
        // and valid operands, rejects the whole text.
        if (blank == line.size() || !(equalsIgnoringCase(word, "DEFB") || equalsIgnoringCase(word, "DB")) ||
            !readOperands(line.substr(blank), defbBytes)) {
            return std::nullopt;
        }
        anyDefb = true;
    }
    // If any DEFB line was read, the pixel rows are ignored, so glyphsAsText's output reads back
    // from its DEFB lines alone. The chosen bytes must form whole glyphs.
    std::vector<std::uint8_t>& bytes = anyDefb ? defbBytes : rowBytes;
    if (bytes.empty() || bytes.size() % kGlyphRows != 0) {
        return std::nullopt;
    }
    return std::move(bytes);
}

}  // namespace morvane
