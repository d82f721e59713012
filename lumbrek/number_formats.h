// Number reading and the five counter value formats of lumbrek's counters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrek {

// Index of the entry chosen in a counter's format selector: the numbers are the
// selector positions, do not renumber.
enum class CounterFormat : int {
    Decimal = 0,
    Hexadecimal = 1,
    Binary = 2,
    FillWithZeros = 3,
    Roman = 4,
};

inline constexpr int kCounterFormatCount = 5;

struct RomanRow {
    std::string_view symbol;
    std::int32_t value;
};

// Walked from the first row to the last; the subtractive pairs (CM, CD, XC, ...)
// sit right after the symbol they reduce so the greedy walk produces them.
inline constexpr std::array<RomanRow, 13> kRomanTable{{
    {"M", 1000},
    {"CM", 900},  // M - C
    {"D", 500},
    {"CD", 400},  // D - C
    {"C", 100},
    {"XC", 90},  // C - X
    {"L", 50},
    {"XL", 40},  // L - X
    {"X", 10},
    {"IX", 9},  // X - I
    {"V", 5},
    {"IV", 4},  // V - I
    {"I", 1},
}};

// Reads a typed number: leading blanks and tabs skipped, optional sign, "$" for
// hexadecimal, "%" for binary, else decimal; digits up to the first non-digit.
// Accumulated in 64 bits with wrap-around; the result is the low 32 bits.
[[nodiscard]] std::int32_t readNumber(std::u16string_view text);

// The text that stands for one counter value in a generated line, in UTF-8, written at
// `out`, which must have room for maxFormattedLength(...) bytes. `optionUtf8` is the
// option text already converted (the prefix of hexadecimal and binary); `fillWidth` is
// readNumber of the option text. Roman numerals are greedy: 0 and below give an empty
// text, and there is no upper limit (runs of M). Returns the end of the written text.
[[nodiscard]] char* writeCounterValue(char* out, std::int32_t value, CounterFormat format,
                                      std::string_view optionUtf8, std::int32_t fillWidth);

// Upper bound of the UTF-8 length of writeCounterValue for any value between lo and hi.
[[nodiscard]] std::uint64_t maxFormattedLength(std::int32_t lo, std::int32_t hi, CounterFormat format,
                                               std::string_view optionUtf8, std::int32_t fillWidth);

// Exact sum of the UTF-8 lengths of writeCounterValue over the `count` values
// begin, begin + step, ... (count >= 1, every value within the 32-bit range; step 0
// gives one value). Found from ranges of equal width without writing a value;
// saturated at 2^64 - 1.
[[nodiscard]] std::uint64_t formattedLengthSum(std::int32_t begin, std::int32_t step, std::uint64_t count,
                                               CounterFormat format, std::string_view optionUtf8,
                                               std::int32_t fillWidth);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD because UTF-8 cannot carry it.
[[nodiscard]] std::string toUtf8(std::u16string_view text);

}  // namespace lumbrek
