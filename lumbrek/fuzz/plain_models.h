// Slow, plain models of lumbrek's number reading, counter formats and UTF-8 writing, for the fuzz
// targets to hold the core against. They share no code with the core on purpose.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"

namespace lumbrek::fuzz {

// Numbers that should be equal, shown in decimal where they are not.
inline void expectNumber(const char* what, long long got, long long expected) {
    if (got != expected) {
        kit_fuzz::expectEqual(what, std::to_string(got), std::to_string(expected));
    }
}

inline void expectUnsigned(const char* what, unsigned long long got, unsigned long long expected) {
    if (got != expected) {
        kit_fuzz::expectEqual(what, std::to_string(got), std::to_string(expected));
    }
}

// A typed number as the user reads it: blanks and tabs, one sign, "$" or "%", then digits. Only the
// low 32 bits of the value count, and they do not depend on any higher digit, so the value is kept
// modulo 2^32 from the start.
inline std::int32_t readNumberModel(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == u'%') {
        base = 2;
        ++i;
    }
    const std::u16string_view lower = u"0123456789abcdef";
    const std::u16string_view upper = u"0123456789ABCDEF";
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        std::size_t digit = lower.substr(0, base).find(text[i]);
        if (digit == std::u16string_view::npos) {
            digit = upper.substr(0, base).find(text[i]);
        }
        if (digit == std::u16string_view::npos) {
            break;
        }
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<std::int32_t>(value);
}

inline std::u16string widenAscii(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string decimalModel(std::int32_t value) {
    char buffer[16];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

// Negative values show all 64 bits of their two's complement.
inline std::string powerOfTwoModel(std::int32_t value, int base) {
    char buffer[80];
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, bits, base).ptr);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// One M per thousand, then each of the hundreds, tens and units digits by its own table row.
inline std::string romanModel(std::int32_t value) {
    if (value <= 0) {
        return {};
    }
    static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    std::string text(static_cast<std::size_t>(value / 1000), 'M');
    text += kHundreds[value / 100 % 10];
    text += kTens[value / 10 % 10];
    text += kUnits[value % 10];
    return text;
}

inline std::uint64_t romanLengthModel(std::int32_t value) {
    if (value <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(value / 1000) + romanModel(value % 1000).size();
}

// Zero-filled to `width` places; a longer value keeps its first `width` characters, and the
// zeros go before a minus sign.
inline std::string filledModel(std::int32_t value, std::int32_t width) {
    if (width <= 0) {
        return {};
    }
    const std::string digits = decimalModel(value);
    const auto w = static_cast<std::size_t>(width);
    if (digits.size() >= w) {
        return digits.substr(0, w);
    }
    return std::string(w - digits.size(), '0') + digits;
}

// The counter format numbers as the core's selector knows them.
enum class ModelFormat { Decimal = 0, Hexadecimal = 1, Binary = 2, FillWithZeros = 3, Roman = 4 };

// The counter text without the prefix option of hexadecimal and binary.
inline std::string counterDigitsModel(std::int32_t value, ModelFormat format, std::u16string_view option) {
    switch (format) {
        case ModelFormat::Decimal:
            return decimalModel(value);
        case ModelFormat::Hexadecimal:
            return powerOfTwoModel(value, 16);
        case ModelFormat::Binary:
            return powerOfTwoModel(value, 2);
        case ModelFormat::FillWithZeros:
            return filledModel(value, readNumberModel(option));
        case ModelFormat::Roman:
            return romanModel(value);
    }
    return {};
}

inline bool hasPrefix(ModelFormat format) {
    return format == ModelFormat::Hexadecimal || format == ModelFormat::Binary;
}

// The UTF-16 text of one counter value: the option in front for hexadecimal and binary.
inline std::u16string counterTextModel(std::int32_t value, ModelFormat format, std::u16string_view option) {
    std::u16string text = hasPrefix(format) ? std::u16string(option) : std::u16string();
    return text + widenAscii(counterDigitsModel(value, format, option));
}

// UTF-16 to UTF-8 in two steps: code points first (a pair joined, a lone surrogate replaced by
// U+FFFD), then each code point by the length its range takes.
inline std::string utf8Model(std::u16string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            points += 0x10000 + (unit - 0xD800) * 0x400 + (text[i + 1] - 0xDC00);
            ++i;
        } else if (high || low) {
            points += char32_t{0xFFFD};
        } else {
            points += unit;
        }
    }
    std::string out;
    for (const char32_t p : points) {
        const int length = p < 0x80 ? 1 : p < 0x800 ? 2 : p < 0x10000 ? 3 : 4;
        constexpr unsigned kLeads[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
        char bytes[4];
        char32_t rest = p;
        for (int k = length - 1; k > 0; --k) {
            bytes[k] = static_cast<char>(0x80 | (rest % 64));
            rest /= 64;
        }
        bytes[0] = static_cast<char>(kLeads[length] | rest);
        out.append(bytes, static_cast<std::size_t>(length));
    }
    return out;
}

// The UTF-8 length of one counter value, prefix included, found without writing a long roman
// numeral or a wide zero fill.
inline std::uint64_t counterLengthModel(std::int32_t value, ModelFormat format, std::u16string_view option) {
    switch (format) {
        case ModelFormat::Roman:
            return romanLengthModel(value);
        case ModelFormat::FillWithZeros: {
            const std::int32_t width = readNumberModel(option);
            return width > 0 ? static_cast<std::uint64_t>(width) : 0U;
        }
        case ModelFormat::Decimal:
            return decimalModel(value).size();
        case ModelFormat::Hexadecimal:
        case ModelFormat::Binary:
            break;
    }
    return utf8Model(option).size() + counterDigitsModel(value, format, option).size();
}

}  // namespace lumbrek::fuzz
