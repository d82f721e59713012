// The 256-entry substitution table, its presets, and decoding a byte text through it.
#include "substitution_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Upper-case letters of code page 1251 whose lower-case form is not simply 0x20 above.
struct CasePair {
    unsigned char upper;
    unsigned char lower;
};
constexpr CasePair kIrregularCase[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
    CaseTables() {
        for (int b = 0; b < 256; ++b) {
            lower[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
            upper[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        }
        auto pair = [this](int up, int low) {
            lower[static_cast<std::size_t>(up)] = static_cast<unsigned char>(low);
            upper[static_cast<std::size_t>(low)] = static_cast<unsigned char>(up);
        };
        for (int b = 'A'; b <= 'Z'; ++b) {
            pair(b, b + 0x20);
        }
        for (int b = 0xC0; b <= 0xDF; ++b) {  // А..Я and а..я
            pair(b, b + 0x20);
        }
        for (const CasePair& p : kIrregularCase) {
            pair(p.upper, p.lower);
        }
    }
};

const CaseTables& caseTables() {
    static const CaseTables tables;
    return tables;
}

}  // namespace

const std::array<KeyboardPair, kEntryCount>& keyboardPairs() {
    static const std::array<KeyboardPair, kEntryCount> pairs = [] {
        std::array<KeyboardPair, kEntryCount> list{};
        for (int i = 0; i < kEntryCount; ++i) {
            list[static_cast<std::size_t>(i)] = {static_cast<unsigned char>(i),
                                                 static_cast<unsigned char>(i)};
        }
        // Targets from 0x60 to 0x7E: the Cyrillic capitals that KOI-7 N2 puts at those places.
        constexpr unsigned char koi7[] = {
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
        for (std::size_t i = 0; i < sizeof koi7; ++i) {
            list[0x60 + i].target = koi7[i];
        }
        list[0].target = 0x7B;  // the zero byte shows as "{"
        return list;
    }();
    return pairs;
}

unsigned char toLower1251(unsigned char byte) {
    return caseTables().lower[byte];
}

unsigned char toUpper1251(unsigned char byte) {
    return caseTables().upper[byte];
}

std::string toLower1251(std::string_view text) {
    const auto& lower = caseTables().lower;
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    }
    return result;
}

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
    for (const KeyboardPair& pair : keyboardPairs()) {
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
    if (width > 0) {
        // Decode into a scratch buffer kept by the thread, then cut into the caller's buffer.
        thread_local std::string scratch;
        decodeTextInto(table, input, 0, scratch);
        cutIntoLinesInto(scratch, static_cast<std::size_t>(width), output);
        return;
    }

    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();

    bool oneToOne = true;
    for (const std::string& entry : table.entries) {
        oneToOne = oneToOne && entry.size() == 1;
    }

    if (oneToOne) {
        // Every entry is one byte: a byte-for-byte lookup, the common case. Eight bytes are
        // read and written at a time; the lookups themselves stay one per byte.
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
    } else {
        std::array<std::size_t, 256> lengths{};
        bool shortEntries = true;  // every entry fits in 8 bytes
        for (std::size_t b = 0; b < 256; ++b) {
            lengths[b] = table.entries[b].size();
            shortEntries = shortEntries && lengths[b] <= 8;
        }
        std::size_t total = 0;
        for (std::size_t i = 0; i < size; ++i) {
            total += lengths[in[i]];
        }
        if (shortEntries) {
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
    }
}

std::string cutIntoLines(std::string_view text, std::size_t pieceLength) {
    std::string result;
    cutIntoLinesInto(text, pieceLength, result);
    return result;
}

void cutIntoLinesInto(std::string_view text, std::size_t pieceLength, std::string& result) {
    if (pieceLength == 0 || text.empty()) {
        result.assign(text);
        return;
    }
    const std::size_t pieces = (text.size() + pieceLength - 1) / pieceLength;
    result.resize(text.size() + 2 * pieces);
    char* out = result.data();
    for (std::size_t p = 0; p < text.size(); p += pieceLength) {
        const std::size_t length = std::min(pieceLength, text.size() - p);
        std::memcpy(out, text.data() + p, length);
        out += length;
        *out++ = '\r';
        *out++ = '\n';
    }
}

}  // namespace vintrel
