// Fixed transforms of the input text: reading a typed number, line cutting, capitalisation.
#pragma once

#include <cstddef>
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

// The line length that a command-line value asks for: the whole value a number as readNumber reads
// it (at least one digit and nothing after the digits) from 1 to 2147483647, read without wrapping
// around; nothing for anything else.
[[nodiscard]] std::optional<std::int32_t> lineLengthFromArgument(std::string_view value);

// The whole text lower-cased, then a capital after every "." or "!" (spaces skipped while waiting).
[[nodiscard]] std::string capitalizeAfterDot(std::string_view text);

// The whole text lower-cased, spaces dropped, and the character after each space (and the first) capitalised.
[[nodiscard]] std::string capitalizeAfterSpace(std::string_view text);

enum class Capitalisation {
    AfterDot,    // as capitalizeAfterDot
    AfterSpace,  // as capitalizeAfterSpace
};

// A capitalisation of a text handed over in pieces, so that a text larger than memory can be done:
// the pieces' results, joined, are the whole text's.
class Capitaliser {
public:
    explicit Capitaliser(Capitalisation kind) : rule(kind) {}

    // Capitalises the next piece in its own buffer (AfterSpace takes its spaces out).
    void apply(std::string& piece);

private:
    Capitalisation rule;
    bool capital = true;  // the next character (after a dot: the next one that is not a space) is a capital
};

// cutIntoLines of a text handed over in pieces: the outputs, joined, are the whole text's.
class LineCutter {
public:
    explicit LineCutter(std::size_t length) : pieceLength(length) {}  // length >= 1

    // Appends the next piece of the text, cut, to output.
    void cut(std::string_view piece, std::string& output);
    // Appends the line break that a last, shorter line still needs, once the text has ended.
    void finish(std::string& output);

private:
    std::size_t pieceLength;
    std::size_t filled = 0;  // bytes of the current line so far
};

}  // namespace vintrel
