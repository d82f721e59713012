// Number reading, the five counter formats and roman numerals.
#include "number_formats.h"

#include <climits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace lumbrek {
namespace {

// One row of the readNumber table: the UTF-16 text as typed and the 32-bit value it must read as.
struct ReadCase {
    const char16_t* text;
    std::int32_t expected;
};

class ReadNumber : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumber, ReadsTypedText) {
    // On a mismatch the text's length in UTF-16 units is printed too, since some rows hold tabs or
    // non-ASCII digits that print unclearly.
    EXPECT_EQ(readNumber(GetParam().text), GetParam().expected) << std::u16string(GetParam().text).size();
}

// Reading stops at the first character that cannot continue the number: "%102" reads "%10" as 2,
// and "0x1F" stops at 'x' with 0. A sign may come before '$' or '%', but not after it and not
// apart from the digits. Larger values keep their low 32 bits, so "$123456789" gives 0x23456789
// and "2147483648" gives INT_MIN.
INSTANTIATE_TEST_SUITE_P(Table, ReadNumber,
                         testing::Values(ReadCase{u"42", 42}, ReadCase{u"  \t 42", 42},
                                         ReadCase{u"42abc", 42}, ReadCase{u"1.9", 1}, ReadCase{u"abc", 0},
                                         ReadCase{u"", 0}, ReadCase{u"-", 0}, ReadCase{u"$", 0},
                                         ReadCase{u"-$10", -16}, ReadCase{u"+%101", 5}, ReadCase{u"$ff", 255},
                                         ReadCase{u"$FF", 255}, ReadCase{u"0x1F", 0}, ReadCase{u"%102", 2},
                                         ReadCase{u"- 5", 0}, ReadCase{u"+-5", 0}, ReadCase{u"$FFFFFFFF", -1},
                                         ReadCase{u"4294967295", -1}, ReadCase{u"2147483647", INT_MAX},
                                         ReadCase{u"2147483648", INT_MIN}, ReadCase{u"-2147483648", INT_MIN},
                                         ReadCase{u"4294967296", 0}, ReadCase{u"$123456789", 0x23456789},
                                         // 2^64 + 7 wraps the 64-bit accumulator to 7.
                                         ReadCase{u"18446744073709551623", 7}, ReadCase{u"\u0661", 0},
                                         ReadCase{u"$g1", 0}, ReadCase{u"007", 7}));

// A value as the engine writes it into a line: the option as typed converted once, into a
// buffer of exactly the bound for that value.
std::string written(std::int32_t value, CounterFormat format, std::u16string_view option = {}) {
    // The option is converted once, and readNumber of the same text gives the fill width, so "$4"
    // reads as hexadecimal 4.
    const std::string optionUtf8 = toUtf8(option);
    const std::int32_t fillWidth = readNumber(option);
    // The buffer is sized by the bound for the one-value range [value, value]. Writing past it
    // would overrun the string.
    std::string text(maxFormattedLength(value, value, format, optionUtf8, fillWidth), '\0');
    const char* end = writeCounterValue(text.data(), value, format, optionUtf8, fillWidth);
    // writeCounterValue returns the end of what it wrote. Trimming to it drops the unused '\0'
    // tail, so a bound larger than the text still compares equal.
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

// One row of the Format table: the value, the format, the option as typed and the exact UTF-8 text
// expected.
struct FormatCase {
    std::int32_t value;
    CounterFormat format;
    const char16_t* option;
    const char* expected;  // UTF-8
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, WritesValue) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(written(c.value, c.format, c.option), c.expected);
}

constexpr auto kDec = CounterFormat::Decimal;
constexpr auto kHex = CounterFormat::Hexadecimal;
constexpr auto kBin = CounterFormat::Binary;
constexpr auto kFill = CounterFormat::FillWithZeros;
constexpr auto kRom = CounterFormat::Roman;

// Hexadecimal and binary write the value's 64-bit two's complement after the option as a prefix,
// so -255 gives FFFFFFFFFFFFFF01. Decimal and roman ignore the option. FillWithZeros pads on the
// left to the width, sign included, and cuts a longer text to its first digits: 12345 at width 3
// gives "123", and -5 at width 1 gives "-". A width that is empty, 0, negative or not a number
// writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Format,
    testing::Values(
        FormatCase{0, kDec, u"", "0"}, FormatCase{10, kDec, u"$", "10"}, FormatCase{-7, kDec, u"", "-7"},
        FormatCase{INT_MIN, kDec, u"", "-2147483648"}, FormatCase{INT_MAX, kDec, u"", "2147483647"},
        FormatCase{255, kHex, u"$", "$FF"}, FormatCase{255, kHex, u"", "FF"}, FormatCase{0, kHex, u"$", "$0"},
        FormatCase{0xABCDEF, kHex, u"0x", "0xABCDEF"}, FormatCase{-1, kHex, u"", "FFFFFFFFFFFFFFFF"},
        FormatCase{-255, kHex, u"", "FFFFFFFFFFFFFF01"}, FormatCase{INT_MIN, kHex, u"#", "#FFFFFFFF80000000"},
        FormatCase{5, kBin, u"%", "%101"}, FormatCase{0, kBin, u"", "0"}, FormatCase{1, kBin, u"", "1"},
        FormatCase{-1, kBin, u"%", "%1111111111111111111111111111111111111111111111111111111111111111"},
        FormatCase{-2, kBin, u"", "1111111111111111111111111111111111111111111111111111111111111110"},
        FormatCase{255, kHex, u"\u0416",
                   "\xD0\x96"
                   "FF"},
        FormatCase{7, kFill, u"3", "007"}, FormatCase{123, kFill, u"3", "123"},
        FormatCase{12345, kFill, u"3", "123"}, FormatCase{-5, kFill, u"3", "0-5"},
        FormatCase{-5, kFill, u"4", "00-5"}, FormatCase{-5, kFill, u"1", "-"}, FormatCase{7, kFill, u"", ""},
        FormatCase{7, kFill, u"x", ""}, FormatCase{7, kFill, u"0", ""}, FormatCase{7, kFill, u"-3", ""},
        FormatCase{10, kFill, u"$4", "0010"}, FormatCase{1, kRom, u"$", "I"},
        FormatCase{14, kRom, u"", "XIV"}, FormatCase{40, kRom, u"", "XL"}, FormatCase{0, kRom, u"", ""},
        FormatCase{-3, kRom, u"", ""}));

struct RomanCase {
    std::int32_t value;
    const char* expected;
};

class Roman : public testing::TestWithParam<RomanCase> {};

// Roman output must match the table whatever the option, since written passes none.
TEST_P(Roman, WalksTheTable) {
    EXPECT_EQ(written(GetParam().value, CounterFormat::Roman), GetParam().expected);
}

// The table has no upper cap: 4000 and 5000 are runs of M. Zero and every negative value write
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, Roman,
                         testing::Values(RomanCase{1, "I"}, RomanCase{4, "IV"}, RomanCase{9, "IX"},
                                         RomanCase{14, "XIV"}, RomanCase{40, "XL"}, RomanCase{49, "XLIX"},
                                         RomanCase{90, "XC"}, RomanCase{400, "CD"},
                                         RomanCase{888, "DCCCLXXXVIII"}, RomanCase{900, "CM"},
                                         RomanCase{1994, "MCMXCIV"}, RomanCase{3999, "MMMCMXCIX"},
                                         RomanCase{4000, "MMMM"}, RomanCase{5000, "MMMMM"}, RomanCase{0, ""},
                                         RomanCase{-3, ""}, RomanCase{INT_MIN, ""}));

TEST(Roman, LargestValueIsRunOfMFollowedByRest) {
    // 2147483647 = 2147483 * 1000 + 647 (DCXLVII).
    const std::string roman = written(INT_MAX, CounterFormat::Roman);
    // 2147483647 / 1000 = 2147483 M's, then seven letters for 647.
    ASSERT_EQ(roman.size(), 2147483U + 7U);
    EXPECT_EQ(roman.find_first_not_of('M'), 2147483U);
    EXPECT_EQ(roman.substr(2147483U), "DCXLVII");
}

TEST(MaxFormattedLength, BoundsEveryValueOfARange) {
    // Sweeps around the points where the lengths change, every format.
    for (int f = 0; f < kCounterFormatCount; ++f) {
        const auto format = static_cast<CounterFormat>(f);
        // Each range is swept at prefix "$$" and width 4. The 128-byte buffer holds the longest
        // text, a 64-digit binary value after the 2-byte prefix.
        for (const auto& [lo, hi] : {std::pair{-1100, 1100}, std::pair{0, 4000}, std::pair{-20, -1}}) {
            std::uint64_t longest = 0;
            for (int v = lo; v <= hi; ++v) {
                char buffer[128];
                const char* end = writeCounterValue(buffer, v, format, "$$", 4);
                longest = std::max<std::uint64_t>(longest, static_cast<std::uint64_t>(end - buffer));
            }
            // Only an upper bound is required here; the written length may be shorter.
            EXPECT_GE(maxFormattedLength(lo, hi, format, "$$", 4), longest) << f << ' ' << lo << ' ' << hi;
        }
    }
    // Eleven is the length of "-2147483648". Binary with "%" is 1 + 64 digits, since negative
    // values write all 64 bits.
    EXPECT_EQ(maxFormattedLength(INT_MIN, INT_MAX, CounterFormat::Decimal, "", 0), 11U);
    EXPECT_EQ(maxFormattedLength(INT_MIN, INT_MAX, CounterFormat::Binary, "%", 0), 65U);
}

// The values are begin + k * step for k from 0 up to count - 1, counted in 64 bits and then cut to
// 32. HugeStep therefore visits INT_MIN, -1 and 2147483646.
struct SumCase {
    const char* name;
    std::int32_t begin;
    std::int32_t step;
    std::uint64_t count;
};

class LengthSum : public testing::TestWithParam<SumCase> {};

// The exact sum against writing every value, in every format.
TEST_P(LengthSum, EqualsTheLengthsOfAllValues) {
    const SumCase& c = GetParam();
    for (int f = 0; f < kCounterFormatCount; ++f) {
        const auto format = static_cast<CounterFormat>(f);
        // Width 0 makes FillWithZeros write nothing, and width 4 makes it write four bytes. The
        // sum must hold for both.
        for (const std::int32_t fillWidth : {0, 4}) {
            std::uint64_t written = 0;
            std::string buffer;
            for (std::uint64_t k = 0; k < c.count; ++k) {
                const auto value = static_cast<std::int32_t>(c.begin + static_cast<std::int64_t>(k) * c.step);
                // The buffer is resized to each value's own bound before writing, so a bound that
                // is too small shows up here as well.
                buffer.resize(maxFormattedLength(value, value, format, "$$", fillWidth));
                written += static_cast<std::uint64_t>(
                    writeCounterValue(buffer.data(), value, format, "$$", fillWidth) - buffer.data());
            }
            // The sum is checked against writing every value one by one, for every format and both
            // widths.
            EXPECT_EQ(formattedLengthSum(c.begin, c.step, c.count, format, "$$", fillWidth), written)
                << "format " << f << ", fill " << fillWidth;
        }
    }
}

// The name callback makes each row's name its test name, so names must be unique and made only of
// letters, digits and '_'.
INSTANTIATE_TEST_SUITE_P(
    Table, LengthSum,
    testing::Values(SumCase{"Single", 7, 0, 1}, SumCase{"SingleNegative", -7, 0, 1},
                    SumCase{"AcrossZero", -1100, 1, 2201}, SumCase{"DownAcrossZero", 1100, -1, 2201},
                    SumCase{"RomanUpTo4000", 1, 1, 4000}, SumCase{"StepSeven", -500, 7, 900},
                    SumCase{"StepDownThirteen", 5000, -13, 420}, SumCase{"StepThousand", 1234, 1000, 30},
                    SumCase{"StepTwoHundredFifty", 3, 250, 41}, SumCase{"FewerThanAPeriod", 998, 3, 10},
                    SumCase{"LongStepWraps", 17, 999, 1003}, SumCase{"WidthEdges", 4094, 1, 4},
                    SumCase{"NearLargest", 2147483637, 1, 11}, SumCase{"NearSmallest", -2147483648, 1, 101},
                    SumCase{"HugeStep", -2147483648, 2147483647, 3},
                    SumCase{"SmallestStep", 2147483647, -2147483647, 2}),
    [](const testing::TestParamInfo<SumCase>& row) { return row.param.name; });

TEST(Utf8, EncodesEveryLengthAndReplacesLoneSurrogates) {
    // The characters take UTF-8 sequences of 1, 2, 3, 3 and 4 bytes; the last is a surrogate pair.
    EXPECT_EQ(toUtf8(u"A\u00E9\u0416\u20AC\U0001F600"), "A\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A high and a low surrogate each stand without a partner, both before the terminating zero.
    // Each must become U+FFFD (EF BF BD), while the letters around them are kept.
    const char16_t lone[] = {u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}, 0};
    EXPECT_EQ(toUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lumbrek
