// Code page 1251, the 8-bit text of the table and the editors, to and from Unicode, and its letter case.
#include "code_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vintrel {

namespace {

// The characters of the bytes 0x80..0xFF; a byte below 0x80 is the code point of the same number.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80: Ђ Ѓ ‚ ѓ „ … † ‡
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88: € ‰ Љ ‹ Њ Ќ Ћ Џ
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90: ђ ‘ ’ “ ” • – —
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98: (unassigned) ™ љ › њ ќ ћ џ
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0: no-break space Ў ў Ј ¤ Ґ ¦ §
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8: Ё © Є « ¬ soft hyphen ® Ї
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0: ° ± І і ґ µ ¶ ·
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8: ё № є » ј Ѕ ѕ ї
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0: А Б В Г Д Е Ж З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8: И Й К Л М Н О П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0: Р С Т У Ф Х Ц Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8: Ш Щ Ъ Ы Ь Э Ю Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0: а б в г д е ж з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8: и й к л м н о п
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0: р с т у ф х ц ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8: ш щ ъ ы ь э ю я
};

constexpr char16_t characterOf(unsigned char byte) {
    return byte < 0x80 ? char16_t{byte} : kUpperHalf[static_cast<std::size_t>(byte - 0x80)];
}

// Character -> byte for the whole 16-bit range: kNoCharacter where 1251 has none, which takes in
// every surrogate code unit.
constexpr std::array<unsigned char, 0x10000> kByteOf = [] {
    std::array<unsigned char, 0x10000> table{};
    table.fill(static_cast<unsigned char>(kNoCharacter));
    for (int b = 0; b < 256; ++b) {
        table[characterOf(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
    }
    return table;
}();

// Byte -> its character in UTF-8 (1 to 3 bytes).
struct Utf8Forms {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<unsigned char, 256> length{};
};

constexpr Utf8Forms kUtf8 = [] {
    Utf8Forms forms;
    for (std::size_t b = 0; b < 256; ++b) {
        const char16_t c = characterOf(static_cast<unsigned char>(b));
        auto& out = forms.bytes[b];
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            forms.length[b] = 1;
        } else if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            forms.length[b] = 2;
        } else {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            forms.length[b] = 3;
        }
    }
    return forms;
}();

// Upper-case letters of code page 1251 whose lower-case form is not simply 0x20 above.
struct CasePair {
    unsigned char upper;
    unsigned char lower;
};

constexpr CasePair kIrregularCase[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};

constexpr CaseTables kCase = [] {
    CaseTables tables;
    for (std::size_t b = 0; b < 256; ++b) {
        tables.lower[b] = static_cast<unsigned char>(b);
        tables.upper[b] = static_cast<unsigned char>(b);
    }
    auto pair = [&tables](int up, int low) {
        tables.lower[static_cast<std::size_t>(up)] = static_cast<unsigned char>(low);
        tables.upper[static_cast<std::size_t>(low)] = static_cast<unsigned char>(up);
    };
    for (int b = 'A'; b <= 'Z'; ++b) {
        pair(b, b + 0x20);
    }
    for (int b = 0xC0; b <= 0xDF; ++b) {  // А..Я and а..я
        pair(b, b + 0x20);
    }
    for (const CasePair& p : kIrregularCase) {
        pair(p.upper, p.lower);
    }
    return tables;
}();

}  // namespace

std::size_t utf8LengthOf1251(std::string_view bytes) {
    // ASCII is one byte each: whole words of it are counted at once, the rest byte by byte.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & kHighBits) == 0) {
            total += 8;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k) {
            total += kUtf8.length[in[i + k]];
        }
    }
    for (; i < size; ++i) {
        total += kUtf8.length[in[i]];
    }
    return total;
}

std::string utf8From1251(std::string_view bytes) {
    // Sized exactly first: a large text should not fault in three times its size.
    std::string result(utf8LengthOf1251(bytes), '\0');
    char* out = result.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *out++ = c;
        } else {
            const auto& form = kUtf8.bytes[b];
            for (unsigned char i = 0; i < kUtf8.length[b]; ++i) {
                *out++ = form[i];
            }
        }
    }
    return result;
}

std::u16string utf16From1251(std::string_view bytes) {
    std::u16string result(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        result[i] = characterOf(static_cast<unsigned char>(bytes[i]));
    }
    return result;
}

std::string cp1251FromUtf8(std::string_view utf8) {
    std::string result(utf8.size(), '\0');
    char* out = result.data();
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *out++ = static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 1;
        char32_t c = 0xFFFD;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1 && i + length <= size) {
            c = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                if ((in[i + k] & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    length = k;
                    break;
                }
                c = (c << 6) | (in[i + k] & 0x3F);
            }
        } else {
            length = 1;
        }
        *out++ = c < 0x10000 ? static_cast<char>(kByteOf[c]) : kNoCharacter;
        i += length;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

std::string cp1251FromUtf16(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool highSurrogate = (c & 0xFC00) == 0xD800;
        if (highSurrogate && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00) {
            ++i;  // a character beyond 16 bits, one kNoCharacter for its two code units
        }
        result.push_back(static_cast<char>(kByteOf[c]));
    }
    return result;
}

unsigned char toLower1251(unsigned char byte) {
    return kCase.lower[byte];
}

unsigned char toUpper1251(unsigned char byte) {
    return kCase.upper[byte];
}

std::string toLower1251(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
    }
    return result;
}

}  // namespace vintrel
