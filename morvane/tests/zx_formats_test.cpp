// Tests of the ZX formats, each read back by a reader written here from the format's layout.
#include "zx_formats.h"

#include <cstdint>
#include <libspectrum.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Every glyph different: glyph g's row r is (g * 7 + r * 13) & 0xFF, except glyph 32, left blank,
// and glyph 65 ('A'), a letter 6 pixels wide and 7 high one column and one row in.
FontBuffer sampleFont() {
    FontBuffer font;
    for (std::size_t i = 0; i < kFontBytes; ++i) {
        font.bytes[i] = static_cast<std::uint8_t>((i / 8 * 7 + i % 8 * 13) & 0xFF);
    }
    const std::uint8_t letterA[] = {0x00, 0x30, 0x48, 0x84, 0xFC, 0x84, 0x84, 0x84};
    for (std::size_t row = 0; row < 8; ++row) {
        font.bytes[32 * 8 + row] = 0;
        font.bytes[65 * 8 + row] = letterA[row] >> 1;
    }
    return font;
}

std::string fontSlice(const FontBuffer& font, int first, int count) {
    return {reinterpret_cast<const char*>(font.bytes.data()) + first * 8,
            static_cast<std::size_t>(count) * 8};
}

TEST(ZxFormats, UdgFileHoldsGlyphs144To164AndLoadsBackThereOnly) {
    const FontBuffer font = sampleFont();
    const std::string udg = udgBytes(font);
    ASSERT_EQ(udg.size(), 168U);
    EXPECT_EQ(udg, fontSlice(font, 144, 21));

    FontBuffer blank;
    blank.bytes.fill(0x55);
    ASSERT_TRUE(loadUdgBytes(blank, udg));
    EXPECT_EQ(fontSlice(blank, 144, 21), udg);
    EXPECT_EQ(fontSlice(blank, 0, 144), std::string(144 * 8, '\x55'));
    EXPECT_EQ(fontSlice(blank, 165, 91), std::string(91 * 8, '\x55'));

    for (const std::size_t size : {0U, 167U, 169U, 2048U}) {
        FontBuffer unchanged;
        EXPECT_FALSE(loadUdgBytes(unchanged, std::string(size, '\x01'))) << size;
        EXPECT_EQ(unchanged.bytes, FontBuffer{}.bytes) << size;
    }
}

// The bytes of a listing's DATA lines, in order, and its line numbers, as BASIC would READ them.
struct Listing {
    std::vector<int> lineNumbers;
    std::string loader;  // the text of the first line after its number
    std::string data;
};

Listing readListing(const std::string& text) {
    Listing listing;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int number = 0;
        fields >> number;
        listing.lineNumbers.push_back(number);
        std::string rest;
        std::getline(fields >> std::ws, rest);
        if (rest.rfind("DATA ", 0) != 0) {
            listing.loader += rest;
            continue;
        }
        std::istringstream values(rest.substr(5));
        std::string value;
        while (std::getline(values, value, ',')) {
            const int byte = std::stoi(value);
            EXPECT_TRUE(byte >= 0 && byte <= 255) << line;
            listing.data += static_cast<char>(byte);
        }
    }
    return listing;
}

TEST(ZxFormats, BasicListingsReadBackToTheGlyphBytesWithTheirLoader) {
    const FontBuffer font = sampleFont();
    struct Case {
        ListingKind kind;
        int first;
        int count;
        const char* loader;
    };
    const Case cases[] = {
        {ListingKind::Udg, 144, 21, "FOR i=0 TO 167: READ b: POKE USR \"a\"+i,b: NEXT i"},
        // 64000 - 256 = 63744 = 249 * 256 + 0.
        {ListingKind::Charset, 32, 96,
         "CLEAR 63999: FOR i=0 TO 767: READ b: POKE 64000+i,b: NEXT i: POKE 23606,0: POKE 23607,249"},
    };
    for (const Case& c : cases) {
        const Listing listing = readListing(basicListing(font, c.kind));
        EXPECT_EQ(listing.loader, c.loader);
        EXPECT_EQ(listing.data, fontSlice(font, c.first, c.count));
        ASSERT_EQ(listing.lineNumbers.size(), static_cast<std::size_t>(c.count) + 1);
        EXPECT_EQ(listing.lineNumbers.front(), 10);
        EXPECT_EQ(listing.lineNumbers[1], 100);
        EXPECT_EQ(listing.lineNumbers.back(), 100 + 10 * (c.count - 1));
    }
}

// One FZX character as a reader finds it from the layout: the header's three bytes, then for each
// character from 32 a word (offset from the word itself in the low 14 bits, kern in the top 2) and
// a byte (shift in the high nibble, width - 1 in the low), then a final word pointing past the last
// definition; a definition's length is the distance to the next one, in rows of 1 or 2 bytes.
struct FzxChar {
    int kern = 0;
    int shift = 0;
    int width = 0;
    std::vector<std::uint16_t> rows;  // left-aligned at bit 15
};

std::map<int, FzxChar> readFzx(const std::string& bytes, int& height, int& tracking) {
    const auto byteAt = [&](std::size_t at) {
        return static_cast<std::uint8_t>(bytes.at(at));
    };
    const auto wordAt = [&](std::size_t at) {
        return byteAt(at) | byteAt(at + 1) << 8;
    };
    height = byteAt(0);
    tracking = static_cast<std::int8_t>(byteAt(1));
    const int last = byteAt(2);
    std::map<int, FzxChar> chars;
    for (int code = 32; code <= last; ++code) {
        const std::size_t entry = 3 + static_cast<std::size_t>(code - 32) * 3;
        FzxChar c;
        c.kern = wordAt(entry) >> 14;
        c.shift = byteAt(entry + 2) >> 4;
        c.width = (byteAt(entry + 2) & 0x0F) + 1;
        const std::size_t start = entry + (wordAt(entry) & 0x3FFF);
        const std::size_t end = entry + 3 + (wordAt(entry + 3) & 0x3FFF);
        const std::size_t rowBytes = c.width > 8 ? 2 : 1;
        EXPECT_EQ((end - start) % rowBytes, 0U) << code;
        for (std::size_t at = start; at < end; at += rowBytes) {
            c.rows.push_back(
                static_cast<std::uint16_t>(byteAt(at) << 8 | (rowBytes == 2 ? byteAt(at + 1) : 0)));
        }
        chars[code] = c;
    }
    const std::size_t endWord = 3 + static_cast<std::size_t>(last - 31) * 3;
    EXPECT_EQ(endWord + static_cast<std::size_t>(wordAt(endWord) & 0x3FFF), bytes.size());
    return chars;
}

TEST(ZxFormats, FzxCharactersAreTheInkedBoxOfEachGlyph) {
    const FontBuffer font = sampleFont();
    int height = 0;
    int tracking = 0;
    const std::map<int, FzxChar> chars = readFzx(fzxBytes(font, 5), height, tracking);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(tracking, 1);
    ASSERT_EQ(chars.size(), 224U);

    // The blank glyph: the space width given, nothing to draw.
    EXPECT_EQ(chars.at(32).width, 5);
    EXPECT_TRUE(chars.at(32).rows.empty());
    // 'A': one blank row above (the shift), six columns, its seven rows moved to the left edge.
    const FzxChar& a = chars.at(65);
    EXPECT_EQ(a.shift, 1);
    EXPECT_EQ(a.width, 6);
    EXPECT_EQ(a.rows, (std::vector<std::uint16_t>{0x3000, 0x4800, 0x8400, 0xFC00, 0x8400, 0x8400, 0x8400}));

    // Every character drawn back at its shift and the glyph's leftmost inked column is the glyph.
    for (const auto& [code, c] : chars) {
        EXPECT_EQ(c.kern, 0) << code;
        if (c.rows.empty()) {
            EXPECT_EQ(fontSlice(font, code, 1), std::string(8, '\0')) << code;
            continue;
        }
        const GlyphRows original = glyph(font, code);
        int left = 8;
        for (const std::uint8_t row : original) {
            for (int column = 0; column < 8; ++column) {
                if ((row & (0x80 >> column)) != 0) {
                    left = std::min(left, column);
                }
            }
        }
        std::string drawn(8, '\0');
        const auto shift = static_cast<std::size_t>(c.shift);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            ASSERT_LT(shift + i, 8U) << code;
            EXPECT_EQ(c.rows[i] & (0xFFFF >> c.width), 0) << code << " draws outside its width";
            drawn[shift + i] = static_cast<char>(c.rows[i] >> 8 >> left);
        }
        EXPECT_EQ(drawn, fontSlice(font, code, 1)) << code;
    }
}

// The ROM's keywords the loader may hold, written {LIKE THIS} by the reader.
const std::map<std::uint8_t, std::string> kTokens = {
    {0xAF, "CODE"}, {0xC2, "CHR$"}, {0xCC, "TO"},    {0xEB, "FOR"}, {0xEF, "LOAD"},
    {0xF3, "NEXT"}, {0xF4, "POKE"}, {0xF5, "PRINT"}, {0xFB, "CLS"}, {0xFD, "CLEAR"}};

// A program line as text: keywords in braces, each number's digits checked against its five-byte form.
std::string listLine(const std::vector<std::uint8_t>& line) {
    std::string text;
    std::string digits;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::uint8_t byte = line[i];
        if (byte == 0x0E) {
            EXPECT_LE(i + 5, line.size());
            const int value = line[i + 3] | line[i + 4] << 8;
            EXPECT_EQ(line[i + 1], 0);
            EXPECT_EQ(line[i + 2], 0);
            EXPECT_EQ(std::to_string(value), digits) << "five-byte form of " << digits;
            i += 5;
            digits.clear();
            continue;
        }
        if (kTokens.contains(byte)) {
            text += "{" + kTokens.at(byte) + "}";
        } else if (byte == 0x0D) {
            EXPECT_EQ(i + 1, line.size());
        } else {
            EXPECT_TRUE(byte >= 0x20 && byte < 0x80) << "byte " << int(byte);
            text += static_cast<char>(byte);
            digits = byte >= '0' && byte <= '9' ? digits + static_cast<char>(byte) : "";
        }
    }
    return text;
}

TEST(ZxFormats, TapeLoadsTheFontAndShowsIt) {
    ASSERT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE);
    const FontBuffer font = sampleFont();
    const std::string tap = tapeBytes(font);
    ASSERT_FALSE(tap.empty());
    libspectrum_tape* tape = libspectrum_tape_alloc();
    ASSERT_EQ(libspectrum_tape_read(tape, reinterpret_cast<const libspectrum_byte*>(tap.data()), tap.size(),
                                    LIBSPECTRUM_ID_TAPE_TAP, nullptr),
              LIBSPECTRUM_ERROR_NONE);
    std::vector<std::vector<std::uint8_t>> blocks;
    libspectrum_tape_iterator iterator = nullptr;
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&iterator, tape); block != nullptr;
         block = libspectrum_tape_iterator_next(&iterator)) {
        ASSERT_EQ(libspectrum_tape_block_type(block), LIBSPECTRUM_TAPE_BLOCK_ROM);
        const libspectrum_byte* data = libspectrum_tape_block_data(block);
        blocks.emplace_back(data, data + libspectrum_tape_block_data_length(block));
    }
    libspectrum_tape_free(tape);

    ASSERT_EQ(blocks.size(), 4U);
    const std::uint8_t flags[] = {0x00, 0xFF, 0x00, 0xFF};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].front(), flags[i]) << i;
        std::uint8_t sum = 0;
        for (const std::uint8_t byte : blocks[i]) {
            sum ^= byte;
        }
        EXPECT_EQ(sum, 0) << "checksum of block " << i;
    }
    const auto word = [](const std::vector<std::uint8_t>& block, std::size_t at) {
        return block.at(at) | block.at(at + 1) << 8;
    };
    const std::vector<std::uint8_t>& program = blocks[1];
    const std::vector<std::uint8_t>& code = blocks[3];
    // Program header: type 0, name, length, autostart line 10, variables right after the program.
    ASSERT_EQ(blocks[0].size(), 19U);
    EXPECT_EQ(blocks[0][1], 0);
    EXPECT_EQ(std::string(blocks[0].begin() + 2, blocks[0].begin() + 12), "morvane   ");
    EXPECT_EQ(word(blocks[0], 12), int(program.size()) - 2);
    EXPECT_EQ(word(blocks[0], 14), 10);
    EXPECT_EQ(word(blocks[0], 16), int(program.size()) - 2);
    // Code header: type 3, 2048 bytes at 63488.
    ASSERT_EQ(blocks[2].size(), 19U);
    EXPECT_EQ(blocks[2][1], 3);
    EXPECT_EQ(word(blocks[2], 12), 2048);
    EXPECT_EQ(word(blocks[2], 14), 63488);
    EXPECT_EQ(std::string(code.begin() + 1, code.end() - 1), fontSlice(font, 0, 256));

    // One line, 10, its length right; CHARS = 63488 (248 * 256), UDG = 63488 + 144 * 8 = 64640.
    ASSERT_GT(program.size(), 6U);
    EXPECT_EQ(program[1] << 8 | program[2], 10);
    EXPECT_EQ(word(program, 3), int(program.size()) - 6);
    EXPECT_EQ(listLine({program.begin() + 5, program.end() - 1}),
              "{CLEAR}63487:{LOAD}\"\"{CODE}:{POKE}23606,0:{POKE}23607,248:{POKE}23675,128:{POKE}23676,252:"
              "{CLS}:{FOR}i=32{TO}164:{PRINT}{CHR$}i;:{NEXT}i:"
              "{PRINT}'\"The quick brown fox jumps over the lazy dog.\"");
}

}  // namespace
}  // namespace morvane
