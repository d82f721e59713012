// Sizes and positions for decoding an edited text piece by piece.
#include "incremental_decode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "code_page.h"

namespace vintrel {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The UTF-8 length of each 1251 byte, taken from the converter itself.
const std::array<unsigned char, 256>& utf8Lengths() {
    static const std::array<unsigned char, 256> lengths = [] {
        std::array<unsigned char, 256> result{};
        for (std::size_t b = 0; b < result.size(); ++b) {
            const char byte = static_cast<char>(b);
            result[b] = static_cast<unsigned char>(utf8From1251(std::string_view(&byte, 1)).size());
        }
        return result;
    }();
    return lengths;
}

}  // namespace

std::size_t utf8CharacterCount(std::string_view utf8) {
    // Eight bytes at a time: a continuation byte has its top bit set and the next bit clear. Each
    // byte lane counts its own continuation bytes, up to 255 words before a lane could overflow;
    // then the lanes are added up.
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFULL;
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    const std::size_t words = size - size % 8;
    std::size_t continuations = 0;
    std::size_t i = 0;
    while (i < words) {
        const std::size_t end = std::min(words, i + 255 * 8);
        std::uint64_t lanes = 0;
        for (; i < end; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            lanes += (word & ~(word << 1) & kHighBits) >> 7;
        }
        const std::uint64_t pairs = (lanes & kLowBytes) + ((lanes >> 8) & kLowBytes);
        continuations += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; i < size; ++i) {
        continuations += (in[i] & 0xC0) == 0x80 ? 1 : 0;
    }
    return size - continuations;
}

std::size_t utf8LengthOf1251(std::string_view bytes) {
    // ASCII is one byte each: whole words of it are counted at once, the rest byte by byte.
    const std::array<unsigned char, 256>& lengths = utf8Lengths();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) == 0) {
            total += 8;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k) {
            total += lengths[in[i + k]];
        }
    }
    for (; i < size; ++i) {
        total += lengths[in[i]];
    }
    return total;
}

std::size_t decodedLength(const SubstitutionTable& table, std::string_view input) {
    // One byte for each byte of input, corrected for the bytes whose entry is not one byte long.
    // When they are few (the preset's "{0}" for byte 0, say) each is found with memchr, which is
    // many times faster than looking every byte up.
    constexpr std::size_t kFewValues = 8;
    std::array<unsigned char, 256> others{};
    std::size_t otherCount = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        if (table.entries[b].size() != 1) {
            others[otherCount++] = static_cast<unsigned char>(b);
        }
    }
    if (input.empty()) {
        return 0;
    }
    if (otherCount <= kFewValues) {
        std::size_t total = input.size();
        for (std::size_t k = 0; k < otherCount; ++k) {
            const std::size_t length = table.entries[others[k]].size();
            const char* at = input.data();
            const char* const end = input.data() + input.size();
            while ((at = static_cast<const char*>(
                        std::memchr(at, others[k], static_cast<std::size_t>(end - at))))) {
                total = total - 1 + length;
                ++at;
            }
        }
        return total;
    }
    std::array<std::size_t, 256> lengths{};
    for (std::size_t b = 0; b < lengths.size(); ++b) {
        lengths[b] = table.entries[b].size();
    }
    std::size_t total = 0;
    for (const char c : input) {
        total += lengths[static_cast<unsigned char>(c)];
    }
    return total;
}

ChangedRange changedRange(std::string_view before, std::string_view after) {
    // Whole blocks are compared with memcmp, which is many times faster than a byte loop; the
    // byte loop only runs inside the first block that differs.
    constexpr std::size_t kBlock = 4096;
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t start = 0;
    while (start + kBlock <= common &&
           std::memcmp(before.data() + start, after.data() + start, kBlock) == 0) {
        start += kBlock;
    }
    while (start < common && before[start] == after[start]) {
        ++start;
    }
    // The same bytes at the end, not reaching back over the start in either text.
    const std::size_t room = common - start;
    std::size_t tail = 0;
    while (tail + kBlock <= room && std::memcmp(before.data() + before.size() - tail - kBlock,
                                                after.data() + after.size() - tail - kBlock, kBlock) == 0) {
        tail += kBlock;
    }
    while (tail < room && before[before.size() - tail - 1] == after[after.size() - tail - 1]) {
        ++tail;
    }
    return {start, before.size() - start - tail, after.size() - start - tail};
}

}  // namespace vintrel
