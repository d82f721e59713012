// Sizes and positions for decoding an edited text piece by piece: where an edit of the input lands
// in the decoded text, and where a byte of a 1251 text lands in its UTF-8 form.
#pragma once

#include <cstddef>
#include <string_view>

#include "substitution_table.h"

namespace vintrel {

// Characters in a UTF-8 text: every byte that is not a continuation byte (10xxxxxx) starts one.
[[nodiscard]] std::size_t utf8CharacterCount(std::string_view utf8);

// Bytes of utf8From1251(bytes), without making it.
[[nodiscard]] std::size_t utf8LengthOf1251(std::string_view bytes);

// Bytes of decodeText(table, input, 0), without making it.
[[nodiscard]] std::size_t decodedLength(const SubstitutionTable& table, std::string_view input);

// The one range in which two texts differ: before[start, start + removed) became
// after[start, start + inserted); the bytes around it are the same in both.
struct ChangedRange {
    std::size_t start = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};
[[nodiscard]] ChangedRange changedRange(std::string_view before, std::string_view after);

}  // namespace vintrel
