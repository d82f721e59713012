// Code page 1251 to and from UTF-8 and UTF-16, characters it has not, and its letter case.
#include "code_page.h"

#include <string>

#include <gtest/gtest.h>

using namespace vintrel;

namespace {

// Bytes 0x80..0xFF in UTF-8, eight to a line. 0x98 has no character in 1251 and stands for U+0098;
// 0xA0 is the no-break space, 0xAD the soft hyphen.
const std::string kUpperHalfUtf8 =
    "ЂЃ\u201Aѓ\u201E…†‡"                      // 80
    "€‰Љ\u2039ЊЌЋЏ"                           // 88
    "ђ\u2018\u2019\u201C\u201D•\u2013\u2014"  // 90
    "\u0098™љ\u203Aњќћџ"                      // 98
    "\u00A0ЎўЈ¤Ґ¦§"                           // A0
    "Ё©Є«¬\u00AD®Ї"                           // A8
    "°±Ііґµ¶·"                                // B0
    "ё№є»јЅѕї"                                // B8
    "АБВГДЕЖЗ"                                // C0
    "ИЙКЛМНОП"                                // C8
    "РСТУФХЦЧ"                                // D0
    "ШЩЪЫЬЭЮЯ"                                // D8
    "абвгдежз"                                // E0
    "ийклмноп"                                // E8
    "рстуфхцч"                                // F0
    "шщъыьэюя";                               // F8

// The same characters in UTF-16.
const std::u16string kUpperHalfUtf16 =
    u"ЂЃ\u201Aѓ\u201E…†‡"                      // 80
    u"€‰Љ\u2039ЊЌЋЏ"                           // 88
    u"ђ\u2018\u2019\u201C\u201D•\u2013\u2014"  // 90
    u"\u0098™љ\u203Aњќћџ"                      // 98
    u"\u00A0ЎўЈ¤Ґ¦§"                           // A0
    u"Ё©Є«¬\u00AD®Ї"                           // A8
    u"°±Ііґµ¶·"                                // B0
    u"ё№є»јЅѕї"                                // B8
    u"АБВГДЕЖЗ"                                // C0
    u"ИЙКЛМНОП"                                // C8
    u"РСТУФХЦЧ"                                // D0
    u"ШЩЪЫЬЭЮЯ"                                // D8
    u"абвгдежз"                                // E0
    u"ийклмноп"                                // E8
    u"рстуфхцч"                                // F0
    u"шщъыьэюя";                               // F8

// Every letter of 1251 that has the other case, and that other case at the same place.
const std::string kCapitals =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "\x80\x81\x8A\x8C\x8D\x8E\x8F\xA1\xA3\xA5\xA8\xAA\xAF\xB2\xBD"  // Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"   // А..П
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF";  // Р..Я
const std::string kSmall =
    "abcdefghijklmnopqrstuvwxyz"
    "\x90\x83\x9A\x9C\x9D\x9E\x9F\xA2\xBC\xB4\xB8\xBA\xBF\xB3\xBE"  // ђ ѓ љ њ ќ ћ џ ў ј ґ ё є ї і ѕ
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"   // а..п
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";  // р..я

std::string upperHalf() {
    std::string bytes;
    for (int b = 0x80; b < 0x100; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

}  // namespace

TEST(CodePage, EveryByteComesBackFromUtf8AndUtf16) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(cp1251FromUtf8(utf8From1251(byte)), byte) << "byte " << b;
        EXPECT_EQ(cp1251FromUtf16(utf16From1251(byte)), byte) << "byte " << b;
    }
}

TEST(CodePage, LowerHalfIsAsciiAndUpperHalfIsCyrillic) {
    for (int b = 0; b < 0x80; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8From1251(byte), byte) << "byte " << b;
        EXPECT_EQ(utf16From1251(byte), std::u16string(1, static_cast<char16_t>(b))) << "byte " << b;
    }
    EXPECT_EQ(utf8From1251(upperHalf()), kUpperHalfUtf8);
    EXPECT_EQ(utf16From1251(upperHalf()), kUpperHalfUtf16);
    EXPECT_EQ(cp1251FromUtf8(kUpperHalfUtf8), upperHalf());
    EXPECT_EQ(cp1251FromUtf16(kUpperHalfUtf16), upperHalf());
    // A zero byte is a character like any other, inside a text too.
    EXPECT_EQ(utf8From1251(std::string("a\0\xC6", 3)), std::string("a\0Ж", 4));
}

TEST(CodePage, CharactersOutside1251BecomeAQuestionMark) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"a character 1251 has not", "Ж☺", "\xC6?"},
        {"a Latin-1 letter 1251 has not", "é", "?"},
        {"beyond 16 bits", "\U0001F600!", "?!"},
        {"the question mark itself", "?", "?"},
        {"a lone continuation byte", "\x80z", "?z"},
        {"a sequence cut short by the end", "a\xD0", "a?"},
        {"a sequence cut short by another character", "\xE2\x98z", "?z"},
        {"a lead byte of no sequence", "\xF8z", "?z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1251FromUtf8(c.utf8), c.bytes) << c.name;
    }

    struct Utf16Case {
        const char* name;
        std::u16string text;
        std::string bytes;
    };
    const Utf16Case utf16Cases[] = {
        {"a character 1251 has not", u"Ж☺", "\xC6?"},
        {"beyond 16 bits: one for both code units", u"\U0001F600!", "?!"},
        {"a lone high surrogate", std::u16string{0xD83D, u'x'}, "?x"},
        {"a lone low surrogate", std::u16string{0xDE00, u'x'}, "?x"},
    };
    for (const Utf16Case& c : utf16Cases) {
        EXPECT_EQ(cp1251FromUtf16(c.text), c.bytes) << c.name;
    }
}

TEST(CaseMapping, CoversLatinAndCyrillic) {
    EXPECT_EQ(toLower1251('Q'), 'q');
    EXPECT_EQ(toUpper1251('q'), 'Q');
    EXPECT_EQ(toLower1251(0xA8), 0xB8);  // Ё ё
    EXPECT_EQ(toUpper1251(0xFF), 0xDF);  // я Я
    EXPECT_EQ(toUpper1251(0xB5), 0xB5);  // µ has no capital in 1251
    EXPECT_EQ(toLower1251(std::string("AbC\xC0")), "abc\xE0");
}

TEST(CaseMapping, EveryByteMapsToItsOtherCaseOrToItself) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const std::size_t capital = kCapitals.find(c);
        const std::size_t small = kSmall.find(c);
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(toLower1251(byte),
                  capital == std::string::npos ? byte : static_cast<unsigned char>(kSmall[capital]))
            << "byte " << b;
        EXPECT_EQ(toUpper1251(byte),
                  small == std::string::npos ? byte : static_cast<unsigned char>(kCapitals[small]))
            << "byte " << b;
    }
}
