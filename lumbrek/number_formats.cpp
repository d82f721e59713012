// Number reading and the five counter value formats of lumbrek's counters.
#include "number_formats.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

namespace lumbrek {

namespace {

// Value of `c` as a digit of `base`, or -1 when it is not one.
int digitValue(char16_t c, unsigned base) {
    int d = -1;
    if (c >= u'0' && c <= u'9') {
        d = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
        d = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
        d = c - u'a' + 10;
    }
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// Hexadecimal and binary show negatives as the 64-bit two's complement of the value.
std::uint64_t twosComplement64(std::int32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

char* writeUpperHex(char* out, std::uint64_t v) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = kDigits[v & 0xFU];
        v >>= 4;
    } while (v != 0);
    while (n > 0) {
        *out++ = tmp[--n];
    }
    return out;
}

char* writeDecimal(char* out, std::int32_t value) {
    // 11 bytes hold "-2147483648".
    return std::to_chars(out, out + 11, value).ptr;
}

std::uint64_t decimalLength(std::int32_t value) {
    char tmp[11];
    return static_cast<std::uint64_t>(writeDecimal(tmp, value) - tmp);
}

std::uint64_t digitCount(std::uint64_t v, unsigned bitsPerDigit) {
    std::uint64_t n = 1;
    while ((v >>= bitsPerDigit) != 0) {
        ++n;
    }
    return n;
}

std::uint64_t romanLengthBound(std::int32_t hi) {
    // Below 1000 the longest numeral is DCCCLXXXVIII (888), twelve symbols.
    return hi > 0 ? static_cast<std::uint64_t>(hi / 1000) + 12U : 0U;
}

constexpr std::uint64_t kSaturated = ~std::uint64_t{0};

std::uint64_t mulSat(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > kSaturated / a ? kSaturated : a * b;
}

std::uint64_t addSat(std::uint64_t a, std::uint64_t b) {
    return b > kSaturated - a ? kSaturated : a + b;
}

// The values lowest, lowest + distance, ... (`count` of them) in ascending order: a
// counter's values whatever the sign of its step.
struct Progression {
    std::int64_t lowest = 0;
    std::int64_t distance = 0;  // 0 for a single value
    std::uint64_t count = 0;

    // How many of the values lie in [from, to].
    std::uint64_t countIn(std::int64_t from, std::int64_t to) const {
        const std::int64_t last = lowest + distance * static_cast<std::int64_t>(count - 1);
        from = std::max(from, lowest);
        to = std::min(to, last);
        if (from > to) {
            return 0;
        }
        if (distance == 0) {
            return count;
        }
        const std::int64_t first = (from - lowest + distance - 1) / distance;  // both differences are >= 0
        const std::int64_t final = (to - lowest) / distance;
        return final >= first ? static_cast<std::uint64_t>(final - first + 1) : 0U;
    }
};

// Sum of digit counts over the values of `p` in base 2^bitsPerDigit, for the values
// 0 and above; each negative value counts `negativeWidth` (its 64-bit two's complement).
std::uint64_t powerOfTwoDigitSum(const Progression& p, unsigned bitsPerDigit, std::uint64_t negativeWidth) {
    std::uint64_t sum = mulSat(p.countIn(INT32_MIN, -1), negativeWidth);
    std::int64_t from = 0;
    for (std::uint64_t width = 1; from <= INT32_MAX; ++width) {
        const std::int64_t to = (std::int64_t{1} << (bitsPerDigit * width)) - 1;
        sum = addSat(sum, mulSat(p.countIn(from, to), width));
        from = to + 1;
    }
    return sum;
}

std::uint64_t decimalDigitSum(const Progression& p) {
    std::uint64_t sum = 0;
    std::int64_t from = 0;
    for (std::uint64_t width = 1; from <= -std::int64_t{INT32_MIN}; ++width) {
        const std::int64_t to = from == 0 ? 9 : from * 10 - 1;
        // Width digits for [from, to], one more (the sign) for [-to, -from].
        sum = addSat(sum, mulSat(p.countIn(from, to), width));
        sum = addSat(sum, mulSat(p.countIn(-to, -std::max<std::int64_t>(from, 1)), width + 1));
        from = to + 1;
    }
    return sum;
}

// Roman length of v > 0: one M per thousand, then the numerals of the hundreds, tens
// and units digits, each of which depends on its digit alone (I, II, III, IV, V, VI,
// VII, VIII, IX; likewise with C, D, M and X, L, C).
constexpr std::array<std::uint64_t, 10> kRomanDigitLength{0, 1, 2, 3, 2, 1, 2, 3, 4, 2};

std::uint64_t romanBelowThousandLength(std::int64_t r) {
    return kRomanDigitLength[static_cast<std::size_t>(r % 10)] +
           kRomanDigitLength[static_cast<std::size_t>(r / 10 % 10)] +
           kRomanDigitLength[static_cast<std::size_t>(r / 100)];
}

std::uint64_t romanLengthSum(const Progression& all) {
    // Values of 0 and below are written as nothing.
    Progression p = all;
    if (p.countIn(1, INT32_MAX) == 0) {
        return 0;
    }
    const std::uint64_t skipped = p.count - p.countIn(1, INT32_MAX);
    p.lowest += p.distance * static_cast<std::int64_t>(skipped);
    p.count -= skipped;
    const auto first = static_cast<std::uint64_t>(p.lowest);
    const auto distance = static_cast<std::uint64_t>(p.distance);
    const std::uint64_t last = first + distance * (p.count - 1);

    // The values below a thousand (v mod 1000) repeat with a period of at most 1000
    // steps: sum one period and the start of the next instead of every value.
    const std::uint64_t stepMod = distance % 1000U;
    const std::uint64_t period = 1000U / std::gcd(stepMod, std::uint64_t{1000});
    const std::uint64_t periods = p.count / period;
    const std::uint64_t rest = p.count % period;
    std::uint64_t periodLength = 0;  // over one period, or over all values when fewer
    std::uint64_t periodResidues = 0;
    std::uint64_t restLength = 0;  // over the first `rest` values
    std::uint64_t restResidues = 0;
    std::uint64_t residue = first % 1000U;
    for (std::uint64_t k = 0; k < std::min(period, p.count); ++k) {
        if (k == rest) {
            restLength = periodLength;
            restResidues = periodResidues;
        }
        periodLength += romanBelowThousandLength(static_cast<std::int64_t>(residue));
        periodResidues += residue;
        residue = (residue + stepMod) % 1000U;
    }
    if (periods == 0) {
        restLength = periodLength;
        restResidues = periodResidues;
    }
    const std::uint64_t belowThousand = periods * periodLength + restLength;
    const std::uint64_t residues = periods * periodResidues + restResidues;

    // The M's: the sum of v / 1000 is (sum of v - sum of v mod 1000) / 1000. With at
    // most 2^31 values below 2^31 the sum of v stays below 2^62; first + last is even
    // when the count is odd.
    const std::uint64_t valueSum =
        p.count % 2 == 0 ? p.count / 2 * (first + last) : p.count * ((first + last) / 2);
    return (valueSum - residues) / 1000U + belowThousand;
}

}  // namespace

std::int32_t readNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    } else if (i < text.size() && text[i] == u'+') {
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == u'%') {
        base = 2;
        ++i;
    }
    // Unsigned arithmetic wraps modulo 2^64, which is the accumulation rule.
    std::uint64_t acc = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) {
            break;
        }
        acc = acc * base + static_cast<unsigned>(d);
    }
    if (negative) {
        acc = 0U - acc;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
}

char* writeCounterValue(char* out, std::int32_t value, CounterFormat format, std::string_view optionUtf8,
                        std::int32_t fillWidth) {
    switch (format) {
        case CounterFormat::Decimal:
            return writeDecimal(out, value);
        case CounterFormat::Hexadecimal:
            out = std::copy(optionUtf8.begin(), optionUtf8.end(), out);
            return writeUpperHex(out, twosComplement64(value));
        case CounterFormat::Binary:
            out = std::copy(optionUtf8.begin(), optionUtf8.end(), out);
            return std::to_chars(out, out + 64, twosComplement64(value), 2).ptr;
        case CounterFormat::FillWithZeros: {
            if (fillWidth <= 0) {
                return out;
            }
            char digits[11];
            const auto length = writeDecimal(digits, value) - digits;
            const auto width = static_cast<std::ptrdiff_t>(fillWidth);
            if (length >= width) {
                // Too long for the width: the tail is cut off.
                return std::copy(digits, digits + width, out);
            }
            out = std::fill_n(out, width - length, '0');
            return std::copy(digits, digits + length, out);
        }
        case CounterFormat::Roman: {
            if (value <= 0) {
                return out;
            }
            // Whole runs at once keep the text linear even for two million M's.
            std::int32_t rest = value;
            for (const RomanRow& row : kRomanTable) {
                const std::int32_t count = rest / row.value;
                rest -= count * row.value;
                for (std::int32_t k = 0; k < count; ++k) {
                    out = std::copy(row.symbol.begin(), row.symbol.end(), out);
                }
            }
            return out;
        }
    }
    return out;
}

std::uint64_t maxFormattedLength(std::int32_t lo, std::int32_t hi, CounterFormat format,
                                 std::string_view optionUtf8, std::int32_t fillWidth) {
    // Every format but roman grows monotonically towards both ends of a range, so the
    // longer of the two end values bounds every value between them.
    switch (format) {
        case CounterFormat::Decimal:
            return std::max(decimalLength(lo), decimalLength(hi));
        case CounterFormat::Hexadecimal:
            return optionUtf8.size() +
                   std::max(digitCount(twosComplement64(lo), 4), digitCount(twosComplement64(hi), 4));
        case CounterFormat::Binary:
            return optionUtf8.size() +
                   std::max(digitCount(twosComplement64(lo), 1), digitCount(twosComplement64(hi), 1));
        case CounterFormat::FillWithZeros:
            return fillWidth > 0 ? static_cast<std::uint64_t>(fillWidth) : 0U;
        case CounterFormat::Roman:
            return romanLengthBound(hi);
    }
    return 0;
}

std::uint64_t formattedLengthSum(std::int32_t begin, std::int32_t step, std::uint64_t count,
                                 CounterFormat format, std::string_view optionUtf8, std::int32_t fillWidth) {
    if (count == 0) {
        return 0;
    }
    if (step == 0) {
        count = 1;
    }
    const std::int64_t distance = std::int64_t{step} < 0 ? -std::int64_t{step} : std::int64_t{step};
    const std::int64_t end = std::int64_t{begin} + std::int64_t{step} * static_cast<std::int64_t>(count - 1);
    const Progression values{std::min<std::int64_t>(begin, end), distance, count};
    switch (format) {
        case CounterFormat::Decimal:
            return decimalDigitSum(values);
        case CounterFormat::Hexadecimal:
            return addSat(mulSat(count, optionUtf8.size()), powerOfTwoDigitSum(values, 4, 16));
        case CounterFormat::Binary:
            return addSat(mulSat(count, optionUtf8.size()), powerOfTwoDigitSum(values, 1, 64));
        case CounterFormat::FillWithZeros:
            return fillWidth > 0 ? mulSat(count, static_cast<std::uint64_t>(fillWidth)) : 0U;
        case CounterFormat::Roman:
            return romanLengthSum(values);
    }
    return 0;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00U);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace lumbrek
