// Fixed transforms of the input text: reading a typed number, line cutting, capitalisation.
#include "text_transforms.h"

#include <algorithm>
#include <limits>

#include "code_page.h"

namespace vintrel {

namespace {

// Gives the digit's value in the base, or -1. Hex letters are read first and then refused when
// they are not below the base, so 'a' in base 10 (10) and '2' in base 2 both give -1.
int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

}  // namespace

// Accepts the prefixes only in the order blanks, sign, base mark, so "-$10" reads 16 negated (-16)
// while "$-10" stops at the '-' and gives 0. With no digits, value stays 0.
std::int32_t readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic wraps without undefined behaviour; the result is read as signed 32-bit.
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            break;
        }
        // Overflow wraps modulo 2^32: "4294967328" is 2^32 + 32 and leaves 32.
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        // Two's-complement negation in unsigned form: "-5" gives 4294967291, which the cast below
        // reads as -5.
        value = 0u - value;
    }
    // The bit pattern is read as signed, so "$FFFFFFFF" (4294967295) comes out as -1.
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> lineLengthFromAnswer(std::string_view answer) {
    if (answer.empty()) {
        return std::nullopt;
    }
    // Anything after the digits is ignored, so "32abc" gives 32. A wrapped value may also come out
    // small and positive ("4294967328" gives 32), or negative and be refused below.
    const std::int32_t n = readNumber(answer);
    if (n < 1) {
        return std::nullopt;
    }
    return n;
}

// Parses the same prefixes as readNumber, so the same spellings are taken, but the whole value
// must be digits and must not wrap.
std::optional<std::int32_t> lineLengthFromArgument(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < value.size() && value[i] == '$') {
        base = 16;
        ++i;
    } else if (i < value.size() && value[i] == '%') {
        base = 2;
        ++i;
    }
    // Covers "", " ", "$", "-" and "+": nothing is left to be a digit.
    if (i == value.size()) {
        return std::nullopt;  // no digits
    }
    // The check runs in 64 bits: before each step magnitude is at most 2^31-1, and times 16 plus
    // 15 stays far below the int64 limit.
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < value.size(); ++i) {
        const int digit = digitValue(value[i], base);
        if (digit < 0) {
            return std::nullopt;  // anything after the digits
        }
        magnitude = magnitude * base + digit;
        // Checking after every digit stops long inputs early, so "4294967297" is refused instead
        // of wrapping to 1.
        if (magnitude > kLargest) {
            return std::nullopt;  // stopped before it could wrap around to a small length
        }
    }
    // The sign is judged only after all digits are read: "-0" is refused for magnitude 0, and "-5"
    // for its sign.
    if (negative || magnitude < 1) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(magnitude);
}

// A fresh Capitaliser over the whole text as one piece, so the first character starts out
// capitalised.
std::string capitalizeAfterDot(std::string_view text) {
    std::string result(text);
    Capitaliser(Capitalisation::AfterDot).apply(result);
    return result;
}

std::string capitalizeAfterSpace(std::string_view text) {
    std::string result(text);
    Capitaliser(Capitalisation::AfterSpace).apply(result);
    return result;
}

// capital carries over between calls, so a dot at the end of one piece capitalises the first
// fitting character of the next.
void Capitaliser::apply(std::string& piece) {
    switch (rule) {
        case Capitalisation::AfterDot:
            for (char& c : piece) {
                // Every byte is lower-cased first, so capitals that do not follow a dot are lost
                // ("HELLO" becomes "Hello").
                c = static_cast<char>(toLower1251(static_cast<unsigned char>(c)));
                // Only a plain space is passed over while waiting. Any other byte, such as '\r' or
                // a digit, uses up the capital, so "end.\r\nnext" leaves "next" lower-case.
                if (capital && c != ' ') {
                    c = static_cast<char>(toUpper1251(static_cast<unsigned char>(c)));
                    capital = false;
                }
                // Set after the capital step, so a run of marks keeps re-arming it: in "...x" the
                // 'x' is capitalised.
                if (c == '.' || c == '!') {
                    capital = true;
                }
            }
            return;
        case Capitalisation::AfterSpace: {
            // Compacts in place. kept never passes the read position, so each write lands on a
            // byte that has already been read.
            std::size_t kept = 0;  // the spaces go: what is kept moves to the front
            for (char c : piece) {
                c = static_cast<char>(toLower1251(static_cast<unsigned char>(c)));
                // A space can take the capital too, but it is dropped and re-arms capital, so "big
                // world" gives "BigWorld".
                if (capital) {
                    c = static_cast<char>(toUpper1251(static_cast<unsigned char>(c)));
                    capital = false;
                }
                if (c == ' ') {
                    capital = true;
                } else {
                    piece[kept++] = c;
                }
            }
            piece.resize(kept);
            return;
        }
    }
}

// filled carries the current line across calls. For example, at width 5 with filled 3, a 4-byte
// piece takes 2 bytes, adds a break, then takes 2 more and leaves filled at 2.
void LineCutter::cut(std::string_view piece, std::string& output) {
    // Reserves room for the piece plus one "\r\n" per possible full line, with one extra.
    output.reserve(output.size() + piece.size() + 2 * (piece.size() / pieceLength + 1));
    while (!piece.empty()) {
        // Needs pieceLength of at least 1. At 0, taken would stay 0 and piece would never shrink.
        const std::size_t taken = std::min(piece.size(), pieceLength - filled);
        output.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        filled += taken;
        // The break is written as soon as a line fills, so a text whose length is a multiple of
        // the width leaves finish nothing to add.
        if (filled == pieceLength) {
            output.append("\r\n");
            filled = 0;
        }
    }
}

void LineCutter::finish(std::string& output) {
    // Only a partial last line needs this break: 1240 bytes at width 64 leave 24 bytes in the last
    // line.
    if (filled > 0) {
        output.append("\r\n");
        filled = 0;
    }
}

}  // namespace vintrel
