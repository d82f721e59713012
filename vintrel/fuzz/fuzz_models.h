// Plain, slow models of the documented behaviour that the fuzz targets compare the core with, and
// the checks of sizes and properties that stop a run when one fails.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "substitution_table.h"

namespace vintrel::model {

// Checks beside kit_fuzz::expectEqual (fuzz_checks.h), for sizes and properties: on a failure,
// say what and stop, so that libFuzzer keeps the input.
inline void expectSize(const char* what, std::size_t got, std::size_t expected) {
    if (got != expected) {
        std::fprintf(stderr, "%s: got %zu, expected %zu\n", what, got, expected);
        __builtin_trap();
    }
}

inline void expectTrue(const char* what, bool holds) {
    if (!holds) {
        std::fprintf(stderr, "%s does not hold\n", what);
        __builtin_trap();
    }
}

// The typed-number rule: spaces and tabs, a sign, "$" or "%", then digits of that base up to the
// first other character, kept modulo 2^32 and read as a signed 32-bit value.
inline std::int32_t readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t base = 10;
    std::string_view digits = "0123456789";
    if (i < text.size() && text[i] == '$') {
        base = 16;
        digits = "0123456789abcdef";
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        digits = "01";
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        const std::size_t digit = digits.find(c);
        if (digit == std::string_view::npos) {
            break;
        }
        value = (value * base + digit) % (std::uint64_t{1} << 32);
    }
    if (negative) {
        value = ((std::uint64_t{1} << 32) - value) % (std::uint64_t{1} << 32);
    }
    const std::int64_t wrapped = value >= (std::uint64_t{1} << 31)
                                     ? static_cast<std::int64_t>(value) - (std::int64_t{1} << 32)
                                     : static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(wrapped);
}

// The letters of code page 1251 that have the other case, capital and small at the same place.
constexpr std::string_view kCapitals =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\x80\x81\x8A\x8C\x8D\x8E\x8F\xA1\xA3\xA5\xA8\xAA\xAF\xB2\xBD"  // Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"   // А..П
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF";  // Р..Я
constexpr std::string_view kSmall =
    "abcdefghijklmnopqrstuvwxyz"
    "\x90\x83\x9A\x9C\x9D\x9E\x9F\xA2\xBC\xB4\xB8\xBA\xBF\xB3\xBE"  // ђ ѓ љ њ ќ ћ џ ў ј ґ ё є ї і ѕ
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"   // а..п
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";  // р..я

inline char toLower(char c) {
    const std::size_t at = kCapitals.find(c);
    return at == std::string_view::npos ? c : kSmall[at];
}

inline char toUpper(char c) {
    const std::size_t at = kSmall.find(c);
    return at == std::string_view::npos ? c : kCapitals[at];
}

// Every byte replaced by its entry, entry by entry.
inline std::string decode(const SubstitutionTable& table, std::string_view input) {
    std::string decoded;
    decoded.reserve(input.size());
    for (const char c : input) {
        decoded += table.entries[static_cast<unsigned char>(c)];
    }
    return decoded;
}

// Pieces of pieceLength bytes (>= 1), the last one possibly shorter, each followed by CR LF. The
// step is never larger than what is left, so a piece length near the largest size_t cannot wrap.
inline std::string cut(std::string_view text, std::size_t pieceLength) {
    std::string result;
    result.reserve(text.size() + 2 * (text.size() / pieceLength + 1));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = std::min(pieceLength, text.size() - at);
        result += text.substr(at, length);
        result += "\r\n";
        at += length;
    }
    return result;
}

}  // namespace vintrel::model
