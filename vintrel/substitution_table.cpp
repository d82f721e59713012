// The 256-entry substitution table, its presets, and decoding a byte text through it.
#include "substitution_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "code_page.h"

namespace vintrel {

namespace {

std::string oneByte(unsigned char byte) {
    // The zero byte cannot stand in a text: its one-character string is empty.
    return byte == 0 ? std::string() : std::string(1, static_cast<char>(byte));
}

void setEntry(SubstitutionTable& table, WrittenFields& written, int k, std::string value) {
    table.entries[static_cast<std::size_t>(k)] = std::move(value);
    written.set(static_cast<std::size_t>(k));
}

constexpr std::string_view kZeroMarker = "{0}";

// The Cyrillic capitals that KOI-7 N2 puts at 0x60..0x7E: Latin lower-case letters typed for them
// read as Cyrillic.
constexpr unsigned char kKoi7Capitals[] = {
    0xDE,  // 0x60 ` -> Ю
    0xC0,  // 0x61 a -> А
    0xC1,  // 0x62 b -> Б
    0xD6,  // 0x63 c -> Ц
    0xC4,  // 0x64 d -> Д
    0xC5,  // 0x65 e -> Е
    0xD4,  // 0x66 f -> Ф
    0xC3,  // 0x67 g -> Г
    0xD5,  // 0x68 h -> Х
    0xC8,  // 0x69 i -> И
    0xC9,  // 0x6A j -> Й
    0xCA,  // 0x6B k -> К
    0xCB,  // 0x6C l -> Л
    0xCC,  // 0x6D m -> М
    0xCD,  // 0x6E n -> Н
    0xCE,  // 0x6F o -> О
    0xCF,  // 0x70 p -> П
    0xDF,  // 0x71 q -> Я
    0xD0,  // 0x72 r -> Р
    0xD1,  // 0x73 s -> С
    0xD2,  // 0x74 t -> Т
    0xD3,  // 0x75 u -> У
    0xC6,  // 0x76 v -> Ж
    0xC2,  // 0x77 w -> В
    0xDC,  // 0x78 x -> Ь
    0xDB,  // 0x79 y -> Ы
    0xC7,  // 0x7A z -> З
    0xD8,  // 0x7B { -> Ш
    0xDD,  // 0x7C | -> Э
    0xD9,  // 0x7D } -> Щ
    0xD7,  // 0x7E ~ -> Ч
};

struct KeyboardPair {
    unsigned char source;
    unsigned char target;
};

// 256 pairs in list order: pair i has source byte i and, outside 0x60..0x7E and the zero byte,
// target i as well.
constexpr std::array<KeyboardPair, kEntryCount> kKeyboardPairs = [] {
    std::array<KeyboardPair, kEntryCount> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i)};
    }
    for (std::size_t i = 0; i < std::size(kKoi7Capitals); ++i) {
        pairs[0x60 + i].target = kKoi7Capitals[i];
    }
    pairs[0].target = 0x7B;  // the zero byte shows as "{"
    return pairs;
}();

// Cuts text, in its own buffer, into pieces of pieceLength bytes, each followed by CR LF. The pieces
// move back from the last one on, so that none is overwritten before it has moved.
void cutIntoLinesInPlace(std::string& text, std::size_t pieceLength) {
    const std::size_t size = text.size();
    const std::size_t pieces = (size + pieceLength - 1) / pieceLength;
    text.resize(size + 2 * pieces);
    char* data = text.data();
    for (std::size_t p = pieces; p-- > 0;) {
        const std::size_t start = p * pieceLength;
        const std::size_t length = std::min(pieceLength, size - start);
        char* to = data + start + 2 * p;
        std::memmove(to, data + start, length);
        to[length] = '\r';
        to[length + 1] = '\n';
    }
}

}  // namespace

WrittenFields applyPreset(SubstitutionTable& table, PresetKind kind) {
    WrittenFields written;
    if (kind == PresetKind::DropControlsKeepBreaks) {
        for (int k = 0; k < 32; ++k) {
            if (k == 9 || k == 10 || k == 13) {
                continue;  // tab, LF and CR keep whatever they held
            }
            setEntry(table, written, k, std::string());
        }
    } else {
        const int last = kind == PresetKind::SimpleSet ? 255 : 31;
        for (int k = 0; k <= last; ++k) {
            int b = k;
            if (kind == PresetKind::BlankControls && b < 32) {
                b = 32;
            }
            if (kind == PresetKind::BlankControlsKeepBreaks && b < 32 && b != 9 && b != 10 && b != 13) {
                b = 32;
            }
            setEntry(table, written, k, oneByte(static_cast<unsigned char>(b)));
        }
    }
    setEntry(table, written, 0, std::string(kZeroMarker));
    return written;
}

WrittenFields applyKeyboardPairs(SubstitutionTable& table, bool lowerCase) {
    for (const KeyboardPair& pair : kKeyboardPairs) {
        unsigned char source = pair.source;
        unsigned char target = pair.target;
        if (lowerCase) {
            source = toLower1251(source);
            target = toLower1251(target);
        }
        // The zero byte's target is "{", so entry 0 gets one character here, not the empty string.
        table.entries[source] = oneByte(target);
    }
    // Every code field is refreshed from its entry, written or not.
    return WrittenFields().set();
}

WrittenFields applySubstitutionString(SubstitutionTable& table, std::string_view text) {
    WrittenFields written;
    if (text.empty()) {
        setEntry(table, written, 0, std::string());
        return written;
    }
    const std::size_t top = std::min<std::size_t>(text.size(), 255);
    for (std::size_t k = 0; k <= top; ++k) {
        // Entries 0 and 1 both take the first character; entry k the k-th after that.
        const std::size_t position = std::max<std::size_t>(k, 1);
        setEntry(table, written, static_cast<int>(k), std::string(1, text[position - 1]));
    }
    return written;
}

std::string decodeText(const SubstitutionTable& table, std::string_view input, int width) {
    std::string output;
    decodeTextInto(table, input, width, output);
    return output;
}

void decodeTextInto(const SubstitutionTable& table, std::string_view input, int width, std::string& output) {
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();

    std::array<std::size_t, 256> lengths{};
    bool oneToOne = true;      // every entry is one byte
    bool shortEntries = true;  // every entry fits in 8 bytes
    for (std::size_t b = 0; b < 256; ++b) {
        lengths[b] = table.entries[b].size();
        oneToOne = oneToOne && lengths[b] == 1;
        shortEntries = shortEntries && lengths[b] <= 8;
    }
    std::size_t total = size;
    if (!oneToOne) {
        total = 0;
        for (std::size_t i = 0; i < size; ++i) {
            total += lengths[in[i]];
        }
    }
    const std::size_t pieceLength = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t lineEnds = pieceLength > 0 ? 2 * ((total + pieceLength - 1) / pieceLength) : 0;
    // Room for the line ends and for the 8-byte writes below from the start: the text is decoded
    // and cut without moving to new memory.
    output.reserve(total + std::max<std::size_t>(lineEnds, 8));

    if (oneToOne) {
        // A byte-for-byte lookup, the common case. Eight bytes are read and written at a time; the
        // lookups themselves stay one per byte.
        std::array<std::uint64_t, 256> lookup{};
        for (std::size_t b = 0; b < 256; ++b) {
            lookup[b] = static_cast<unsigned char>(table.entries[b][0]);
        }
        output.resize(size);
        auto* out = reinterpret_cast<unsigned char*>(output.data());
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            std::uint64_t result = 0;
            for (unsigned shift = 0; shift < 64; shift += 8) {
                result |= lookup[(word >> shift) & 0xFF] << shift;
            }
            std::memcpy(out + i, &result, 8);
        }
        for (; i < size; ++i) {
            out[i] = static_cast<unsigned char>(lookup[in[i]]);
        }
    } else if (shortEntries) {
        // Each entry padded to 8 bytes and written whole; the next one overwrites the padding.
        std::array<std::array<char, 8>, 256> padded{};
        for (std::size_t b = 0; b < 256; ++b) {
            std::memcpy(padded[b].data(), table.entries[b].data(), lengths[b]);
        }
        output.resize(total + 8);
        char* out = output.data();
        for (std::size_t i = 0; i < size; ++i) {
            std::memcpy(out, padded[in[i]].data(), 8);
            out += lengths[in[i]];
        }
        output.resize(total);
    } else {
        output.resize(total);
        char* out = output.data();
        for (std::size_t i = 0; i < size; ++i) {
            const std::string& entry = table.entries[in[i]];
            std::memcpy(out, entry.data(), entry.size());
            out += entry.size();
        }
    }

    if (pieceLength > 0) {
        cutIntoLinesInPlace(output, pieceLength);
    }
}

std::string cutIntoLines(std::string_view text, std::size_t pieceLength) {
    std::string result(text);
    if (pieceLength > 0) {
        cutIntoLinesInPlace(result, pieceLength);
    }
    return result;
}

}  // namespace vintrel
