// The ZX Spectrum's own font formats, written from the font's glyph rows.
#include "zx_formats.h"

#include <algorithm>
#include <initializer_list>
#include <libspectrum.h>
#include <mutex>
#include <span>
#include <string>
#include <vector>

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
constexpr std::uint8_t kNumberMarker = 0x0E;
constexpr std::uint8_t kEndOfLine = 0x0D;

constexpr char kTapeText[] = "The quick brown fox jumps over the lazy dog.";
constexpr char kTapeName[] = "morvane";
constexpr std::size_t kNameLength = 10;
constexpr std::uint8_t kProgramType = 0;
constexpr std::uint8_t kCodeType = 3;
constexpr std::uint8_t kHeaderFlag = 0x00;
constexpr std::uint8_t kDataFlag = 0xFF;
constexpr std::uint16_t kCodeParameter = 32768;  // a CODE header's second word, as SAVE writes it
constexpr libspectrum_dword kPauseMs = 1000;
// The last character the loader prints: the UDGs end at 164; the tokens after them print as words.
constexpr std::uint16_t kLastShown = kFirstUdg + kUdgCount - 1;

using Bytes = std::vector<std::uint8_t>;

// A number as a typed one is stored: its digits, the marker and the small-integer form (0, sign,
// low byte, high byte, 0).
void putNumber(Bytes& line, std::uint16_t value) {
    for (const char digit : std::to_string(value)) {
        line.push_back(static_cast<std::uint8_t>(digit));
    }
    line.insert(line.end(), {kNumberMarker, 0x00, 0x00, static_cast<std::uint8_t>(value & 0xFF),
                             static_cast<std::uint8_t>(value >> 8), 0x00});
}

void putStatement(Bytes& line, std::initializer_list<std::uint8_t> bytes) {
    if (!line.empty()) {
        line.push_back(':');
    }
    line.insert(line.end(), bytes);
}

void putPoke(Bytes& line, std::uint16_t address, std::uint16_t value) {
    putStatement(line, {kTokenPoke});
    putNumber(line, address);
    line.push_back(',');
    putNumber(line, value);
}

// CLEAR below the font, LOAD ""CODE, POKE CHARS and UDG, CLS, FOR i=32 TO 164: PRINT CHR$ i;: NEXT i,
// PRINT '"text".
Bytes loaderStatements() {
    constexpr std::uint16_t kChars = kTapeFontAddress;  // glyph 32 is 256 bytes on, where the ROM looks
    constexpr std::uint16_t kUdg = kTapeFontAddress + kFirstUdg * kGlyphRows;
    Bytes line;
    putStatement(line, {kTokenClear});
    putNumber(line, kTapeFontAddress - 1);
    putStatement(line, {kTokenLoad, '"', '"', kTokenCode});
    putPoke(line, kCharsVariable, kChars & 0xFF);
    putPoke(line, kCharsVariable + 1, kChars >> 8);
    putPoke(line, kUdgVariable, kUdg & 0xFF);
    putPoke(line, kUdgVariable + 1, kUdg >> 8);
    putStatement(line, {kTokenCls});
    putStatement(line, {kTokenFor, 'i', '='});
    putNumber(line, kFirstRomChar);
    line.push_back(kTokenTo);
    putNumber(line, kLastShown);
    putStatement(line, {kTokenPrint, kTokenChr, 'i', ';'});
    putStatement(line, {kTokenNext, 'i'});
    putStatement(line, {kTokenPrint, '\'', '"'});
    line.insert(line.end(), std::begin(kTapeText), std::end(kTapeText) - 1);
    line.push_back('"');
    line.push_back(kEndOfLine);
    return line;
}

// The program as the ROM keeps it: line number high byte first, the length of the rest low byte first.
Bytes loaderProgram() {
    const Bytes statements = loaderStatements();
    Bytes program = {0, kLoaderLine, static_cast<std::uint8_t>(statements.size() & 0xFF),
                     static_cast<std::uint8_t>(statements.size() >> 8)};
    program.insert(program.end(), statements.begin(), statements.end());
    return program;
}

bool initLibspectrum() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE; });
    return ready;
}

// Appends a ROM block of the flag, the payload and their checksum (all bytes XORed); the tape owns it.
void appendBlock(libspectrum_tape* tape, std::uint8_t flag, std::span<const std::uint8_t> payload) {
    const std::size_t length = payload.size() + 2;
    auto* data = libspectrum_new(libspectrum_byte, length);
    data[0] = flag;
    std::copy(payload.begin(), payload.end(), data + 1);
    std::uint8_t checksum = flag;
    for (const std::uint8_t byte : payload) {
        checksum ^= byte;
    }
    data[length - 1] = checksum;
    libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
    libspectrum_tape_block_set_data_length(block, length);
    libspectrum_tape_block_set_data(block, data);
    libspectrum_tape_block_set_pause(block, kPauseMs);
    libspectrum_tape_append_block(tape, block);
}

void putWord(Bytes& bytes, std::size_t at, std::size_t word) {
    bytes[at] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((word >> 8) & 0xFF);
}

// A 17-byte header (type, name padded to 10, length, two parameters), then the data it announces.
void appendFile(libspectrum_tape* tape, std::uint8_t type, std::uint16_t first, std::uint16_t second,
                std::span<const std::uint8_t> data) {
    Bytes header(17, ' ');
    header[0] = type;
    std::copy(std::begin(kTapeName), std::end(kTapeName) - 1, header.begin() + 1);
    putWord(header, 11, data.size());
    putWord(header, 13, first);
    putWord(header, 15, second);
    appendBlock(tape, kHeaderFlag, header);
    appendBlock(tape, kDataFlag, data);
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
    if (!initLibspectrum()) {
        return {};
    }
    const Bytes program = loaderProgram();
    libspectrum_tape* tape = libspectrum_tape_alloc();
    // A program header's parameters: the autostart line and where the variables start (right after
    // the program: there are none).
    appendFile(tape, kProgramType, kLoaderLine, static_cast<std::uint16_t>(program.size()), program);
    appendFile(tape, kCodeType, kTapeFontAddress, kCodeParameter, font.bytes);
    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    std::string bytes;
    if (libspectrum_tape_write(&buffer, &length, tape, LIBSPECTRUM_ID_TAPE_TAP) == LIBSPECTRUM_ERROR_NONE &&
        buffer != nullptr) {
        bytes.assign(reinterpret_cast<const char*>(buffer), length);
    }
    libspectrum_free(buffer);
    libspectrum_tape_free(tape);
    return bytes;
}

}  // namespace morvane
