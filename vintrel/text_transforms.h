// Fixed transforms of the input text: reading a typed number, line cutting, capitalisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vintrel {

// Reads a typed number: leading spaces and tabs skipped, optional sign, "$" hexadecimal,
// "%" binary, otherwise decimal; reading stops at the first unfit character; no digits give 0.
// The value wraps around as a signed 32-bit integer.
[[nodiscard]] std::int32_t readNumber(std::string_view text);

// The line length that an answer to the "length" requester asks for, or nothing when the
// answer is empty or its value is below 1.
[[nodiscard]] std::optional<std::int32_t> lineLengthFromAnswer(std::string_view answer);

// The whole text lower-cased, then a capital after every "." or "!" (spaces skipped while waiting).
[[nodiscard]] std::string capitalizeAfterDot(std::string_view text);

// The whole text lower-cased, spaces dropped, and the character after each space (and the first) capitalised.
[[nodiscard]] std::string capitalizeAfterSpace(std::string_view text);

}  // namespace vintrel
