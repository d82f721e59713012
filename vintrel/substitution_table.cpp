// The 256-entry substitution table, its presets, and decoding a byte text through it.
#include "substitution_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "code_page.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Pieces of pieceLength bytes (pieceLength >= 1) that size bytes make, the last one possibly
// shorter. Rounding up by adding pieceLength - 1 would wrap for a piece length near the largest
// size_t and give no piece at all.
std::size_t pieceCount(std::size_t size, std::size_t pieceLength) {
    return size / pieceLength + (size % pieceLength != 0 ? 1 : 0);
}

// Cuts text, in its own buffer, into pieces of pieceLength bytes, each followed by CR LF. The pieces
// move back from the last one on, so that none is overwritten before it has moved.
void cutIntoLinesInPlace(std::string& text, std::size_t pieceLength) {
    const std::size_t size = text.size();
    const std::size_t pieces = pieceCount(size, pieceLength);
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

// A text's runs between the bytes of another length are no shorter than this on average, or the
// whole text takes the per-byte path.
constexpr std::size_t kMinRunBytes = 16;

std::size_t countByte(const unsigned char* in, std::size_t size, unsigned char byte) {
    std::size_t count = 0;
    const unsigned char* end = in + size;
    for (const unsigned char* at = in; at < end; ++at) {
        at = static_cast<const unsigned char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)));
        if (at == nullptr) {
            break;
        }
        ++count;
    }
    return count;
}

// The size of a decoded text, and what decoding needs of it to choose its path.
struct DecodedSize {
    std::size_t total = 0;       // bytes of the decoded text
    int otherLengths = 0;        // entries that are not one byte
    unsigned char other = 0;     // the last of them
    std::size_t otherCount = 0;  // bytes of the text with that entry, when it is the only one
};

DecodedSize measureDecoded(const SubstitutionTable& table, const unsigned char* in, std::size_t size) {
    // One byte for each byte of input, corrected for the bytes whose entry is not one byte long.
    // When they are few (the start-up table's "{0}" for byte 0, say) each is counted with memchr,
    // which is many times faster than looking every byte up.
    constexpr int kFewValues = 8;
    DecodedSize measured;
    std::array<unsigned char, 256> others{};
    for (std::size_t b = 0; b < 256; ++b) {
        if (table.entries[b].size() != 1) {
            others[static_cast<std::size_t>(measured.otherLengths++)] = static_cast<unsigned char>(b);
        }
    }
    measured.total = size;
    if (measured.otherLengths == 0) {
        return measured;
    }
    measured.other = others[static_cast<std::size_t>(measured.otherLengths - 1)];
    if (measured.otherLengths <= kFewValues) {
        for (int k = 0; k < measured.otherLengths; ++k) {
            const unsigned char value = others[static_cast<std::size_t>(k)];
            const std::size_t count = countByte(in, size, value);
            measured.total = measured.total - count + count * table.entries[value].size();
            measured.otherCount = count;  // kept only when there is one such value
        }
        return measured;
    }
    measured.total = 0;
    for (std::size_t i = 0; i < size; ++i) {
        measured.total += table.entries[in[i]].size();
    }
    return measured;
}

// Eight bytes read, looked up and written at a time, the rest one by one.
void lookUpPortable(const unsigned char* map, const unsigned char* in, unsigned char* out, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        std::uint64_t result = 0;
        for (unsigned shift = 0; shift < 64; shift += 8) {
            result |= std::uint64_t{map[(word >> shift) & 0xFF]} << shift;
        }
        std::memcpy(out + i, &result, 8);
    }
    for (; i < size; ++i) {
        out[i] = map[in[i]];
    }
}

#if defined(__x86_64__)

// The bytes to write one by one before out reaches a multiple of alignment: a vector store that
// straddles two cache lines costs nearly as much as two.
std::size_t bytesBeforeAlignment(const unsigned char* out, std::size_t size, std::size_t alignment) {
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(out) % alignment;
    return std::min(size, misalignment == 0 ? 0 : alignment - misalignment);
}

// The map as rows of 16 bytes that differ from the identity (byte XOR its entry), by high nibble.
// Per 32 bytes: each such row looked up by the low nibbles and kept where the high nibble matches.
__attribute__((target("avx2"))) void lookUpAvx2(const unsigned char* map, const unsigned char* deltaRows,
                                                const unsigned char* rowNibbles, int rowCount,
                                                const unsigned char* in, unsigned char* out,
                                                std::size_t size) {
    __m256i rows[16];
    __m256i nibbles[16];
    for (int r = 0; r < rowCount; ++r) {
        rows[r] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(deltaRows + 16 * r)));
        nibbles[r] = _mm256_set1_epi8(static_cast<char>(rowNibbles[r]));
    }
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    std::size_t i = bytesBeforeAlignment(out, size, 32);
    lookUpPortable(map, in, out, i);
    for (; i + 32 <= size; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i low = _mm256_and_si256(x, lowNibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), lowNibble);
        __m256i result = x;
        for (int r = 0; r < rowCount; ++r) {
            const __m256i delta = _mm256_shuffle_epi8(rows[r], low);
            result = _mm256_xor_si256(result, _mm256_and_si256(delta, _mm256_cmpeq_epi8(high, nibbles[r])));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    lookUpPortable(map, in + i, out + i, size - i);
}

// The whole map in four registers: two 128-entry lookups per 64 bytes, chosen by the top bit.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUpAvx512(const unsigned char* map,
                                                                         const unsigned char* in,
                                                                         unsigned char* out,
                                                                         std::size_t size) {
    const __m512i map0 = _mm512_loadu_si512(map);
    const __m512i map1 = _mm512_loadu_si512(map + 64);
    const __m512i map2 = _mm512_loadu_si512(map + 128);
    const __m512i map3 = _mm512_loadu_si512(map + 192);
    std::size_t i = bytesBeforeAlignment(out, size, 64);
    lookUpPortable(map, in, out, i);
    for (; i + 64 <= size; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_permutex2var_epi8(map0, x, map1);
        const __m512i high = _mm512_permutex2var_epi8(map2, x, map3);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    lookUpPortable(map, in + i, out + i, size - i);
}

// The processor is asked once; the init call makes the answer valid even before main().
bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool hasAvx512Vbmi() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}
#endif

// A map of every byte to one byte, prepared once per text for the fastest lookup the processor has.
class ByteMap {
public:
    explicit ByteMap(const std::array<unsigned char, 256>& map) : bytes(map) {
        for (int high = 0; high < 16; ++high) {
            bool differs = false;
            for (int low = 0; low < 16; ++low) {
                const int b = 16 * high + low;
                const auto delta = static_cast<unsigned char>(map[static_cast<std::size_t>(b)] ^ b);
                deltaRows[static_cast<std::size_t>(16 * rowCount + low)] = delta;
                differs = differs || delta != 0;
            }
            if (differs) {
                rowNibbles[static_cast<std::size_t>(rowCount++)] = static_cast<unsigned char>(high);
            }
        }
    }

    // out[i] = map[in[i]] for i < size.
    void apply(const unsigned char* in, unsigned char* out, std::size_t size) const {
        if (rowCount == 0) {
            if (size > 0) {
                std::memcpy(out, in, size);  // the identity over every byte
            }
            return;
        }
#if defined(__x86_64__)
        // A few rows that differ are cheaper by nibbles; a fuller map by whole-map lookups.
        if (rowCount > kFewRows && hasAvx512Vbmi()) {
            lookUpAvx512(bytes.data(), in, out, size);
            return;
        }
        if (hasAvx2()) {
            lookUpAvx2(bytes.data(), deltaRows.data(), rowNibbles.data(), rowCount, in, out, size);
            return;
        }
#endif
        lookUpPortable(bytes.data(), in, out, size);
    }

private:
    static constexpr int kFewRows = 4;
    std::array<unsigned char, 256> bytes;
    std::array<unsigned char, 256> deltaRows{};  // the rows that differ, packed from the start
    std::array<unsigned char, 16> rowNibbles{};  // the high nibble of each of them
    int rowCount = 0;
};

// Decodes through a table of one-byte entries but for `other` (when otherCount > 0), whose entry is
// copied in wherever the byte stands; `out` has room for the decoded text.
void decodeOneByteEntries(const SubstitutionTable& table, const unsigned char* in, std::size_t size,
                          unsigned char other, std::size_t otherCount, char* out) {
    std::array<unsigned char, 256> map{};
    for (std::size_t b = 0; b < 256; ++b) {
        // The byte of another length is never looked up: it maps to itself, so that a table that
        // is the identity apart from it is copied.
        map[b] = table.entries[b].size() == 1 ? static_cast<unsigned char>(table.entries[b][0])
                                              : static_cast<unsigned char>(b);
    }
    const ByteMap byteMap(map);
    auto* to = reinterpret_cast<unsigned char*>(out);
    if (otherCount == 0) {
        byteMap.apply(in, to, size);
        return;
    }
    const std::string& entry = table.entries[other];
    std::size_t at = 0;
    while (at < size) {
        const auto* found = static_cast<const unsigned char*>(std::memchr(in + at, other, size - at));
        const std::size_t run = (found != nullptr ? static_cast<std::size_t>(found - in) : size) - at;
        byteMap.apply(in + at, to, run);
        to += run;
        at += run;
        if (found != nullptr) {
            std::memcpy(to, entry.data(), entry.size());
            to += entry.size();
            ++at;
        }
    }
}

// Decodes through a table of entries of at most 8 bytes: each padded to 8 bytes and written whole,
// the next one overwriting the padding; `out` has room for the decoded text and 8 bytes more.
void decodePaddedEntries(const SubstitutionTable& table, const unsigned char* in, std::size_t size,
                         char* out) {
    std::array<std::array<char, 8>, 256> padded{};
    std::array<std::size_t, 256> lengths{};
    for (std::size_t b = 0; b < 256; ++b) {
        lengths[b] = table.entries[b].size();
        std::memcpy(padded[b].data(), table.entries[b].data(), lengths[b]);
    }
    for (std::size_t i = 0; i < size; ++i) {
        std::memcpy(out, padded[in[i]].data(), 8);
        out += lengths[in[i]];
    }
}

// Decodes through any table, entry by entry; `out` has room for the decoded text.
void decodeAnyEntries(const SubstitutionTable& table, const unsigned char* in, std::size_t size, char* out) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::string& entry = table.entries[in[i]];
        std::memcpy(out, entry.data(), entry.size());
        out += entry.size();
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

std::size_t decodedLength(const SubstitutionTable& table, std::string_view input) {
    return measureDecoded(table, reinterpret_cast<const unsigned char*>(input.data()), input.size()).total;
}

std::string decodeText(const SubstitutionTable& table, std::string_view input, int width) {
    std::string output;
    decodeTextInto(table, input, width, output);
    return output;
}

void decodeTextInto(const SubstitutionTable& table, std::string_view input, int width, std::string& output) {
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();

    bool shortEntries = true;  // every entry fits in 8 bytes
    for (const std::string& entry : table.entries) {
        shortEntries = shortEntries && entry.size() <= 8;
    }
    const DecodedSize measured = measureDecoded(table, in, size);
    const std::size_t total = measured.total;
    const std::size_t otherCount = measured.otherLengths == 1 ? measured.otherCount : 0;
    // With one entry of another length (the start-up table's "{0}"), the runs between its bytes take
    // the one-byte path; when that byte is frequent, the per-run cost outweighs it.
    const bool oneBytePath =
        measured.otherLengths == 0 || (measured.otherLengths == 1 && otherCount <= size / kMinRunBytes);
    const std::size_t pieceLength = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t lineEnds = pieceLength > 0 ? 2 * pieceCount(total, pieceLength) : 0;
    // Room for the line ends and for the 8-byte writes below from the start: the text is decoded
    // and cut without moving to new memory.
    output.reserve(total + std::max<std::size_t>(lineEnds, 8));

    if (oneBytePath) {
        output.resize(total);
        decodeOneByteEntries(table, in, size, measured.other, otherCount, output.data());
    } else if (shortEntries) {
        output.resize(total + 8);
        decodePaddedEntries(table, in, size, output.data());
        output.resize(total);
    } else {
        output.resize(total);
        decodeAnyEntries(table, in, size, output.data());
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
