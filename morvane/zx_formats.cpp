// The ZX Spectrum's own font formats, written from the font's glyph rows.
#include "zx_formats.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/zx_tape.h"

namespace morvane {

namespace {

constexpr std::size_t rowOffset(int glyphIndex) {
    return static_cast<std::size_t>(glyphIndex) * kGlyphRows;
}

// ---- BASIC listings ----

constexpr int kLoaderLine = 10;
constexpr int kFirstDataLine = 100;
constexpr int kDataLineStep = 10;
// The system variables CHARS (the character set's address - 256) and UDG (where "A" of the UDGs is).
constexpr std::uint16_t kCharsVariable = 23606;
constexpr std::uint16_t kUdgVariable = 23675;

std::string dataLines(const FontBuffer& font, int first, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += std::to_string(kFirstDataLine + index * kDataLineStep) + " DATA ";
        const char* separator = "";
        for (const std::uint8_t row : glyph(font, first + index)) {
            text += separator + std::to_string(row);
            separator = ",";
        }
        text += '\n';
    }
    return text;
}

// ---- FZX ----

constexpr std::uint8_t kFzxHeight = kGlyphRows;
constexpr std::uint8_t kFzxTracking = 1;
constexpr int kFzxFirst = 32;
constexpr int kFzxLast = 255;
constexpr std::size_t kFzxHeaderBytes = 3;
constexpr std::size_t kFzxEntryBytes = 3;

// A character's inked box: columns left..right and rows top..bottom; none for an empty glyph.
struct InkBox {
    int left = kGlyphRows;
    int right = -1;
    int top = kGlyphRows;
    int bottom = -1;
};

InkBox inkBox(const GlyphRows& rows) {
    InkBox box;
    for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphRows; ++column) {
            if ((rows[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0) {
                box.left = std::min(box.left, column);
                box.right = std::max(box.right, column);
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row);
            }
        }
    }
    return box;
}

void putWordAt(std::string& bytes, std::size_t at, std::size_t word) {
    bytes[at] = static_cast<char>(word & 0xFF);
    bytes[at + 1] = static_cast<char>((word >> 8) & 0xFF);
}

// ---- .tap ----

// The ROM's codes of the keywords the loader uses, and the marker of a number's five-byte form.
constexpr std::uint8_t kTokenChr = 0xC2;    // CHR$
constexpr std::uint8_t kTokenCode = 0xAF;   // CODE
constexpr std::uint8_t kTokenTo = 0xCC;     // TO
constexpr std::uint8_t kTokenFor = 0xEB;    // FOR
constexpr std::uint8_t kTokenLoad = 0xEF;   // LOAD
constexpr std::uint8_t kTokenNext = 0xF3;   // NEXT
constexpr std::uint8_t kTokenPoke = 0xF4;   // POKE
constexpr std::uint8_t kTokenPrint = 0xF5;  // PRINT
constexpr std::uint8_t kTokenCls = 0xFB;    // CLS
constexpr std::uint8_t kTokenClear = 0xFD;  // CLEAR

constexpr char kTapeText[] = "The quick brown fox jumps over the lazy dog.";
constexpr char kTapeName[] = "morvane";
// The last character the loader prints: the UDGs end at 164; the tokens after them print as words.
constexpr std::uint16_t kLastShown = kFirstUdg + kUdgCount - 1;

using Bytes = std::vector<std::uint8_t>;

void putPoke(Bytes& line, std::uint16_t address, std::uint16_t value) {
    kit::zx::appendStatement(line, {kTokenPoke});
    kit::zx::appendNumber(line, address);
    line.push_back(',');
    kit::zx::appendNumber(line, value);
}

// CLEAR below the font, LOAD ""CODE, POKE CHARS and UDG, CLS, FOR i=32 TO 164: PRINT CHR$ i;: NEXT i,
// PRINT '"text".
Bytes loaderStatements() {
    constexpr std::uint16_t kChars = kTapeFontAddress;  // glyph 32 is 256 bytes on, where the ROM looks
    constexpr std::uint16_t kUdg = kTapeFontAddress + kFirstUdg * kGlyphRows;
    Bytes line;
    kit::zx::appendStatement(line, {kTokenClear});
    kit::zx::appendNumber(line, kTapeFontAddress - 1);
    kit::zx::appendStatement(line, {kTokenLoad, '"', '"', kTokenCode});
    putPoke(line, kCharsVariable, kChars & 0xFF);
    putPoke(line, kCharsVariable + 1, kChars >> 8);
    putPoke(line, kUdgVariable, kUdg & 0xFF);
    putPoke(line, kUdgVariable + 1, kUdg >> 8);
    kit::zx::appendStatement(line, {kTokenCls});
    kit::zx::appendStatement(line, {kTokenFor, 'i', '='});
    kit::zx::appendNumber(line, kFirstRomChar);
    line.push_back(kTokenTo);
    kit::zx::appendNumber(line, kLastShown);
    kit::zx::appendStatement(line, {kTokenPrint, kTokenChr, 'i', ';'});
    kit::zx::appendStatement(line, {kTokenNext, 'i'});
    kit::zx::appendStatement(line, {kTokenPrint, '\'', '"'});
    line.insert(line.end(), std::begin(kTapeText), std::end(kTapeText) - 1);
    line.push_back('"');
    line.push_back(kit::zx::kEndOfLine);
    return line;
}

}  // namespace

std::string udgBytes(const FontBuffer& font) {
    return {reinterpret_cast<const char*>(font.bytes.data() + rowOffset(kFirstUdg)), kUdgBytes};
}

bool loadUdgBytes(FontBuffer& font, const std::string& bytes) {
    if (bytes.size() != kUdgBytes) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(),
              font.bytes.begin() + static_cast<std::ptrdiff_t>(rowOffset(kFirstUdg)));
    return true;
}

std::string basicListing(const FontBuffer& font, ListingKind kind) {
    std::string text = std::to_string(kLoaderLine) + " ";
    switch (kind) {
        case ListingKind::Udg:
            text += "FOR i=0 TO " + std::to_string(kUdgBytes - 1) + ": READ b: POKE USR \"a\"+i,b: NEXT i\n" +
                    dataLines(font, kFirstUdg, kUdgCount);
            break;
        case ListingKind::Charset: {
            const int chars = kListingFontAddress - kFirstRomChar * kGlyphRows;
            text += "CLEAR " + std::to_string(kListingFontAddress - 1) + ": FOR i=0 TO " +
                    std::to_string(kRomCharCount * kGlyphRows - 1) + ": READ b: POKE " +
                    std::to_string(kListingFontAddress) + "+i,b: NEXT i: POKE " +
                    std::to_string(kCharsVariable) + "," + std::to_string(chars & 0xFF) + ": POKE " +
                    std::to_string(kCharsVariable + 1) + "," + std::to_string(chars >> 8) + "\n" +
                    dataLines(font, kFirstRomChar, kRomCharCount);
            break;
        }
    }
    return text;
}

std::string fzxBytes(const FontBuffer& font, int spaceWidth) {
    spaceWidth = std::clamp(spaceWidth, kMinFzxWidth, kMaxFzxWidth);
    constexpr std::size_t kCharacters = kFzxLast - kFzxFirst + 1;
    constexpr std::size_t kEndWordAt = kFzxHeaderBytes + kCharacters * kFzxEntryBytes;
    std::string bytes(kEndWordAt + 2, '\0');
    bytes[0] = static_cast<char>(kFzxHeight);
    bytes[1] = static_cast<char>(kFzxTracking);
    bytes[2] = static_cast<char>(kFzxLast);
    for (std::size_t i = 0; i < kCharacters; ++i) {
        const GlyphRows rows = glyph(font, kFzxFirst + static_cast<int>(i));
        const InkBox box = inkBox(rows);
        const std::size_t entry = kFzxHeaderBytes + i * kFzxEntryBytes;
        // Each offset counts from its own word, so the font works wherever it is loaded.
        putWordAt(bytes, entry, bytes.size() - entry);
        if (box.right < 0) {
            bytes[entry + 2] = static_cast<char>(spaceWidth - 1);
            continue;
        }
        bytes[entry + 2] = static_cast<char>(box.top << 4 | (box.right - box.left));
        for (int row = box.top; row <= box.bottom; ++row) {
            bytes += static_cast<char>(rows[static_cast<std::size_t>(row)] << box.left & 0xFF);
        }
    }
    putWordAt(bytes, kEndWordAt, bytes.size() - kEndWordAt);
    return bytes;
}

std::string tapeBytes(const FontBuffer& font) {
    const Bytes program = kit::zx::oneLineProgram(kLoaderLine, loaderStatements());
    const kit::zx::TapeName name = kit::zx::tapeName(kTapeName);
    // A program header's parameters: the autostart line and where the variables start (right after
    // the program: there are none).
    const std::optional<Bytes> tape = kit::zx::tapImage(
        {{kit::zx::kProgramFile, name, kLoaderLine, static_cast<std::uint16_t>(program.size()), program},
         {kit::zx::kCodeFile, name, kTapeFontAddress, kit::zx::kCodeParameter, font.bytes}});
    return tape ? std::string(tape->begin(), tape->end()) : std::string();
}

}  // namespace morvane
