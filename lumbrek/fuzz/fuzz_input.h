// Values the fuzz targets take from their input: typed texts, numbers as a user writes them.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace lumbrek::fuzz {

// A UTF-16 text of up to maxLength code units, mostly ASCII (one input byte each, so that digits,
// signs and blanks come easily) with the odd code unit of any value, surrogates included.
inline std::u16string consumeText(FuzzedDataProvider& in, std::size_t maxLength) {
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    std::u16string text;
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const auto byte = in.ConsumeIntegral<std::uint8_t>();
        text += byte < 0xF8 ? char16_t{byte} : in.ConsumeIntegral<char16_t>();
    }
    return text;
}

// A byte string of up to maxLength bytes.
inline std::string consumeBytes(FuzzedDataProvider& in, std::size_t maxLength) {
    return in.ConsumeRandomLengthString(maxLength);
}

// A 32-bit value, often a small one or one at or next to an end of the range.
inline std::int32_t consumeValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return in.ConsumeIntegral<std::int32_t>();
        case 1:
            return in.ConsumeIntegralInRange<std::int32_t>(-1100, 1100);
        case 2:
            return INT32_MAX - in.ConsumeIntegralInRange<std::int32_t>(0, 1000);
        default:
            return INT32_MIN + in.ConsumeIntegralInRange<std::int32_t>(0, 1000);
    }
}

// `value` as a user may type it, in one of the notations that read back as the same 32 bits:
// decimal, "$" hexadecimal, "%" binary, signed or as the unsigned 32-bit pattern, with blanks in
// front, a "+" sign, text after the digits, or digits past 32 bits that wrap away.
inline std::u16string typedNumber(FuzzedDataProvider& in, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -std::int64_t{value} : std::int64_t{value});
    const std::string sign = value < 0 ? "-" : "";
    std::string text;
    char buffer[80];
    auto digits = [&buffer](std::uint64_t v, int base) {
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, base).ptr);
    };
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            text = sign + digits(magnitude, 10);
            break;
        case 1:
            text = std::string(in.ConsumeIntegralInRange<std::size_t>(0, 2), ' ') + "\t" +
                   (value < 0 ? "-" : "+") + digits(magnitude, 10);
            break;
        case 2:
            text = sign + "$" + digits(magnitude, 16);
            break;
        case 3:
            text = sign + "%" + digits(magnitude, 2);
            break;
        case 4:
            text = digits(bits, 10);
            break;
        case 5: {
            text = "$" + digits(bits, 16);
            if (in.ConsumeBool()) {
                for (char& c : text) {
                    c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
                }
            }
            break;
        }
        case 6:
            text = sign + digits(magnitude, 10) + (in.ConsumeBool() ? ".9" : "x1");
            break;
        default:
            text = digits(bits + (in.ConsumeIntegralInRange<std::uint64_t>(1, 3) << 32), 10);
            break;
    }
    return {text.begin(), text.end()};
}

}  // namespace lumbrek::fuzz
