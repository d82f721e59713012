// Positions for decoding an edited text piece by piece.
#include "incremental_decode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace vintrel {

std::size_t utf8CharacterCount(std::string_view utf8) {
    // Eight bytes at a time: a continuation byte has its top bit set and the next bit clear. Each
    // byte lane counts its own continuation bytes, up to 255 words before a lane could overflow;
    // then the lanes are added up.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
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
