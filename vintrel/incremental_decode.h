// Positions for decoding an edited text piece by piece: the one range in which two texts differ,
// and the characters of a UTF-8 text (the editors count positions in characters).
#pragma once

#include <cstddef>
#include <string_view>

namespace vintrel {

// Characters in a UTF-8 text: every byte that is not a continuation byte (10xxxxxx) starts one.
[[nodiscard]] std::size_t utf8CharacterCount(std::string_view utf8);

// The one range in which two texts differ: before[start, start + removed) became
// after[start, start + inserted); the bytes around it are the same in both.
struct ChangedRange {
    std::size_t start = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};
[[nodiscard]] ChangedRange changedRange(std::string_view before, std::string_view after);

}  // namespace vintrel
